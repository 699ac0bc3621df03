#include "bayer_develop.h"

#include <libraw/libraw.h>

#include <algorithm>

#include "bayer_demosaic.h"

namespace vornel::rawd {
namespace {

// The colour LibRaw's filter word gives a visible pixel: 0 red, 1 green,
// 2 blue, 3 the second green.
int filter_colour(unsigned filters, int row, int col) {
  return static_cast<int>(filters >> ((((row << 1) & 14) | (col & 1)) << 1) & 3);
}

// Whether the filter word repeats every two rows (it may describe eight).
bool repeats_every_two_rows(unsigned filters) {
  for (int row = 2; row < 8; ++row)
    for (int col = 0; col < 2; ++col)
      if (filter_colour(filters, row, col) != filter_colour(filters, row & 1, col)) return false;
  return true;
}

// The multipliers LibRaw's processing applies at `wb`: those asked for
// (when red is given), else the camera's as-shot ones (when it has them),
// else the daylight ones it derived from the colour matrix. None where
// LibRaw would measure a balance itself.
std::optional<std::array<float, 4>> chosen_multipliers(const libraw_colordata_t &color, const RequestedBalance &wb) {
  std::array<float, 4> chosen;
  std::copy(std::begin(color.pre_mul), std::end(color.pre_mul), chosen.begin());
  if (wb) {
    if ((*wb)[0] != 0) {
      chosen = *wb;
      if (chosen[3] == 0) chosen[3] = chosen[1];
    }
  } else {
    if (color.cam_mul[0] == -1 || color.as_shot_wb_applied) return std::nullopt;
    if (color.cam_mul[0] != 0 && color.cam_mul[2] != 0)
      std::copy(std::begin(color.cam_mul), std::end(color.cam_mul), chosen.begin());
  }
  if (chosen[1] == 0) chosen[1] = 1;
  if (chosen[3] == 0) chosen[3] = chosen[1];
  return chosen;
}

// sRGB's primaries in CIE XYZ, and the D65 white.
constexpr double kXyzFromSrgb[3][3] = {
    {0.412453, 0.357580, 0.180423}, {0.212671, 0.715160, 0.072169}, {0.019334, 0.119193, 0.950227}};
constexpr double kD65White[3] = {0.950456, 1.0, 1.088754};

XyzFromCamera xyz_from_camera(const libraw_colordata_t &color) {
  XyzFromCamera xyz{};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      double sum = 0;
      for (int k = 0; k < 3; ++k) sum += kXyzFromSrgb[row][k] * color.rgb_cam[k][col];
      xyz[row][col] = static_cast<float>(sum / kD65White[row]);
    }
  return xyz;
}

}  // namespace

std::optional<FrameRows> bayer_rows(const LibRaw &raw, const RequestedBalance &wb) {
  // LibRaw's processing rewrites the working copies in imgdata; the copies
  // taken at unpacking stay as the file gave them.
  const libraw_rawdata_t &data = raw.imgdata.rawdata;
  const libraw_colordata_t &color = data.color;
  const libraw_image_sizes_t &sizes = data.sizes;
  const unsigned filters = data.iparams.filters;
  if (data.raw_image == nullptr || data.iparams.colors != 3 || filters < 1000 || !repeats_every_two_rows(filters))
    return std::nullopt;
  if (data.ioparams.fuji_width != 0 || data.ioparams.zero_is_bad != 0 || data.ioparams.shrink != 0 ||
      sizes.pixel_aspect != 1.0 || data.ph1_cblack != nullptr || data.ph1_rblack != nullptr)
    return std::nullopt;
  if (sizes.width < kMinBayerSide || sizes.height < kMinBayerSide) return std::nullopt;
  const unsigned pattern_rows = color.cblack[4];
  const unsigned pattern_cols = color.cblack[5];
  const bool has_pattern = pattern_rows != 0 && pattern_cols != 0;
  if (has_pattern && (pattern_rows > 2 || pattern_cols > 2)) return std::nullopt;
  auto multipliers = chosen_multipliers(color, wb);
  if (!multipliers) return std::nullopt;

  BayerMosaic mosaic;
  mosaic.row_stride = sizes.raw_pitch / sizeof(std::uint16_t);
  mosaic.samples = data.raw_image + std::size_t{sizes.top_margin} * mosaic.row_stride + sizes.left_margin;
  mosaic.width = sizes.width;
  mosaic.height = sizes.height;
  std::array<int, 4> colour4{};
  for (int k = 0; k < 4; ++k) {
    const int row = k / 2;
    const int col = k % 2;
    colour4[k] = filter_colour(filters, row, col);
    mosaic.colour[k] = static_cast<std::uint8_t>(colour4[k] == 3 ? 1 : colour4[k]);
    unsigned black = color.black + color.cblack[colour4[k]];
    if (has_pattern) black += color.cblack[6 + (row % pattern_rows) * pattern_cols + col % pattern_cols];
    mosaic.black[k] = static_cast<std::uint16_t>(std::min(black, 65535u));
  }
  if (!is_bayer_tile(mosaic.colour)) return std::nullopt;

  // LibRaw scales by the multipliers over the largest (highlight mode: the
  // channel with the largest reaches 65535 at white, nothing clips) and by
  // 65535 over the white level less the black common to every place.
  const double largest = *std::max_element(multipliers->begin(), multipliers->end());
  const double white = static_cast<double>(color.maximum) - *std::min_element(mosaic.black.begin(), mosaic.black.end());
  if (!(largest > 0.00001) || !(white > 0)) return std::nullopt;
  std::array<float, 4> applied;
  for (int c = 0; c < 4; ++c) applied[c] = static_cast<float>((*multipliers)[c] / largest);
  const float smallest = *std::min_element(applied.begin(), applied.end());
  if (!(smallest > 0)) return std::nullopt;
  for (int k = 0; k < 4; ++k) mosaic.scale[k] = static_cast<float>(applied[colour4[k]] * 65535.0 / white);

  FrameRows frame;
  frame.width = sizes.width;
  frame.height = sizes.height;
  frame.gain = 1.0f / smallest;
  for (int c = 0; c < 3; ++c) frame.wb_scale[c] = applied[c] / smallest;
  // The mosaic points into the file's raw data, which lives as long as the file.
  frame.rows = [demosaic = BayerDemosaic(mosaic, xyz_from_camera(color))](std::uint32_t begin, std::uint32_t end,
                                                                          std::span<std::uint8_t> out) {
    demosaic.rows(begin, end, out);
  };
  return frame;
}

std::optional<DevelopedFrame> develop_bayer(const LibRaw &raw, const RequestedBalance &wb) {
  auto frame = bayer_rows(raw, wb);
  if (!frame) return std::nullopt;
  return whole_frame(*frame);
}

}  // namespace vornel::rawd
