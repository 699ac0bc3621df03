#include "bayer_demosaic.h"

#include <tbb/enumerable_thread_specific.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "gpu/parallel.h"

namespace vornel::rawd {
namespace {

// A band's rows are cut into tiles of this many columns so that a tile's
// working planes (about 600 KB) stay in cache.
constexpr std::uint32_t kBandRows = 32;
constexpr std::uint32_t kTileColumns = 256;

// Rows and columns read around a tile: the directional greens reach two
// samples out, red and blue one more, the homogeneity test one more and
// its 3 × 3 sum one more.
constexpr int kMargin = 5;

// A sample index mirrored back into [0, n) about the first and last sample.
// The mirror keeps the parity, so a mirrored sample has the colour the
// place outside would have had.
std::int64_t mirrored(std::int64_t i, std::int64_t n) {
  if (i < 0) return -i;
  if (i >= n) return 2 * (n - 1) - i;
  return i;
}

std::uint16_t clipped(int value) { return static_cast<std::uint16_t>(std::clamp(value, 0, 65535)); }

// CIELAB's companding function at t = i / 65535.
const std::vector<float> &lab_companding() {
  static const std::vector<float> table = [] {
    std::vector<float> values(65536);
    for (std::size_t i = 0; i < values.size(); ++i) {
      const double t = static_cast<double>(i) / 65535.0;
      values[i] = static_cast<float>(t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0);
    }
    return values;
  }();
  return table;
}

// The working planes of one tile, one plane per quantity so that the row
// loops run over contiguous values; reused from tile to tile by one worker.
// Index [d] is the direction: 0 along rows, 1 along columns.
struct TilePlanes {
  std::vector<std::uint16_t> mosaic;
  std::array<std::vector<std::uint16_t>, 2> green;
  std::array<std::array<std::vector<std::uint16_t>, 3>, 2> rgb;
  std::array<std::array<std::vector<float>, 3>, 2> lab;
  std::array<std::vector<std::int32_t>, 2> homogeneity;  // wide, so its loop vectorises
  std::vector<std::int32_t> preference;                  // row-wise 3-sums of homogeneity[0] − homogeneity[1]
  std::array<std::vector<std::int32_t>, 3> xyz_index;    // one row's companding-table indices

  void fit(std::size_t samples, std::size_t row) {
    for (auto &index : xyz_index)
      if (index.size() < row) index.resize(row);
    if (mosaic.size() >= samples) return;
    mosaic.resize(samples);
    preference.resize(samples);
    for (int d = 0; d < 2; ++d) {
      green[d].resize(samples);
      homogeneity[d].resize(samples);
      for (int c = 0; c < 3; ++c) {
        rgb[d][c].resize(samples);
        lab[d][c].resize(samples);
      }
    }
  }
};

class TileDemosaic {
 public:
  // `rgb16` holds the frame's rows from `first_row` on.
  TileDemosaic(const BayerMosaic &mosaic, const XyzFromCamera &xyz, const std::vector<float> &companding,
               std::uint32_t first_row, std::uint8_t *rgb16)
      : m_(mosaic), xyz_(xyz), f_(companding.data()), first_row_(first_row), out_(rgb16) {}

  // Demosaics rows [y0, y1) × columns [x0, x1) of the frame.
  void run(std::uint32_t y0, std::uint32_t y1, std::uint32_t x0, std::uint32_t x1, TilePlanes &planes) {
    top_ = std::int64_t{y0} - kMargin;
    left_ = std::int64_t{x0} - kMargin;
    w_ = static_cast<int>(x1 - x0) + 2 * kMargin;
    h_ = static_cast<int>(y1 - y0) + 2 * kMargin;
    planes.fit(static_cast<std::size_t>(w_) * h_, static_cast<std::size_t>(w_));
    p_ = &planes;
    read_mosaic();
    for (int i = 2; i < h_ - 2; ++i) interpolate_greens(i);
    for (int i = 3; i < h_ - 3; ++i) {
      interpolate_red_blue(i);
      to_lab(i);
    }
    for (int i = 4; i < h_ - 4; ++i) measure_homogeneity(i);
    for (int i = 4; i < h_ - 4; ++i) sum_preference_along_row(i);
    for (int i = kMargin; i < h_ - kMargin; ++i) write_chosen(i);
  }

 private:
  std::size_t at(int i, int j) const { return static_cast<std::size_t>(i) * w_ + j; }

  int place(int i, int j) const { return static_cast<int>(((top_ + i) & 1) * 2 + ((left_ + j) & 1)); }
  int colour(int i, int j) const { return m_.colour[place(i, j)]; }
  // The first column of row i, from `from` on, whose site is (not) green.
  int first_green(int i, int from) const { return colour(i, from) == 1 ? from : from + 1; }
  int first_other(int i, int from) const { return colour(i, from) == 1 ? from + 1 : from; }

  void read_mosaic() {
    std::uint16_t *mosaic = p_->mosaic.data();
    for (int i = 0; i < h_; ++i) {
      const std::int64_t y = mirrored(top_ + i, m_.height);
      const std::uint16_t *row = m_.samples + static_cast<std::size_t>(y) * m_.row_stride;
      for (int j = 0; j < w_; ++j) {
        const std::int64_t x = mirrored(left_ + j, m_.width);
        const int k = place(i, j);
        const std::uint16_t raw = row[x];
        const int above_black = raw > m_.black[k] ? raw - m_.black[k] : 0;
        mosaic[at(i, j)] = clipped(static_cast<int>(static_cast<float>(above_black) * m_.scale[k]));
      }
    }
  }

  // Green at red and blue sites from the two greens beside it along the
  // row (or column), corrected by the site's own colour's curvature, and
  // kept between those two greens.
  void interpolate_greens(int i) {
    const std::uint16_t *c = p_->mosaic.data() + at(i, 0);
    std::uint16_t *along_row = p_->green[0].data() + at(i, 0);
    std::uint16_t *along_column = p_->green[1].data() + at(i, 0);
    const std::ptrdiff_t w = w_;
    for (int j = first_green(i, 2); j < w_ - 2; j += 2) along_row[j] = along_column[j] = c[j];
    for (int j = first_other(i, 2); j < w_ - 2; j += 2) {
      along_row[j] = directional_green(c[j - 2], c[j - 1], c[j], c[j + 1], c[j + 2]);
      along_column[j] = directional_green(c[j - 2 * w], c[j - w], c[j], c[j + w], c[j + 2 * w]);
    }
  }

  static std::uint16_t directional_green(int far_before, int before, int site, int after, int far_after) {
    const int estimate = (2 * (before + site + after) - far_before - far_after) >> 2;
    return static_cast<std::uint16_t>(std::clamp(estimate, std::min(before, after), std::max(before, after)));
  }

  // Red and blue from their colour differences to green, which vary far
  // less than the colours themselves: beside the site where the row (or
  // column) holds that colour, on the four diagonals otherwise.
  void interpolate_red_blue(int i) {
    const std::ptrdiff_t w = w_;
    const std::uint16_t *c = p_->mosaic.data() + at(i, 0);
    const int green_start = first_green(i, 3);
    const int other_start = first_other(i, 3);
    // Along this row the other sites hold `row_colour`; above and below
    // them, the third colour.
    const int row_colour = colour(i, other_start);
    const int column_colour = 2 - row_colour;
    for (int d = 0; d < 2; ++d) {
      const std::uint16_t *g = p_->green[d].data() + at(i, 0);
      std::uint16_t *green = p_->rgb[d][1].data() + at(i, 0);
      std::uint16_t *same_row = p_->rgb[d][row_colour].data() + at(i, 0);
      std::uint16_t *other_row = p_->rgb[d][column_colour].data() + at(i, 0);
      auto difference = [&](std::ptrdiff_t k) { return int{c[k]} - int{g[k]}; };
      for (int j = green_start; j < w_ - 3; j += 2) {
        const int here = g[j];
        green[j] = static_cast<std::uint16_t>(here);
        same_row[j] = clipped(here + ((difference(j - 1) + difference(j + 1)) >> 1));
        other_row[j] = clipped(here + ((difference(j - w) + difference(j + w)) >> 1));
      }
      for (int j = other_start; j < w_ - 3; j += 2) {
        const int here = g[j];
        green[j] = static_cast<std::uint16_t>(here);
        same_row[j] = c[j];
        const int diagonals =
            difference(j - w - 1) + difference(j - w + 1) + difference(j + w - 1) + difference(j + w + 1);
        other_row[j] = clipped(here + (diagonals >> 2));
      }
    }
  }

  // Each direction's pixels in CIELAB: first the companding table's
  // index for X, Y and Z (a loop the compiler vectorises), then the table.
  void to_lab(int i) {
    const std::size_t row = at(i, 0);
    for (int d = 0; d < 2; ++d) {
      const std::uint16_t *__restrict r = p_->rgb[d][0].data() + row;
      const std::uint16_t *__restrict g = p_->rgb[d][1].data() + row;
      const std::uint16_t *__restrict b = p_->rgb[d][2].data() + row;
      float *__restrict lightness = p_->lab[d][0].data() + row;
      float *__restrict a_axis = p_->lab[d][1].data() + row;
      float *__restrict b_axis = p_->lab[d][2].data() + row;
      std::int32_t *__restrict index[3] = {p_->xyz_index[0].data(), p_->xyz_index[1].data(), p_->xyz_index[2].data()};
      for (int k = 0; k < 3; ++k) {
        const float mr = xyz_[k][0];
        const float mg = xyz_[k][1];
        const float mb = xyz_[k][2];
        std::int32_t *__restrict out = index[k];
        for (int j = 3; j < w_ - 3; ++j) {
          const float v = mr * static_cast<float>(r[j]) + mg * static_cast<float>(g[j]) + mb * static_cast<float>(b[j]);
          out[j] = static_cast<std::int32_t>(std::min(std::max(v, 0.0f), 65535.0f));
        }
      }
      for (int j = 3; j < w_ - 3; ++j) {
        const float fx = f_[index[0][j]];
        const float fy = f_[index[1][j]];
        const float fz = f_[index[2][j]];
        lightness[j] = 116.0f * fy - 16.0f;
        a_axis[j] = 500.0f * (fx - fy);
        b_axis[j] = 200.0f * (fy - fz);
      }
    }
  }

  // For each direction, how many of the four neighbours lie within the
  // distances (lightness, and chroma squared) that the better direction
  // keeps to its neighbours along its own line.
  void measure_homogeneity(int i) {
    const std::size_t row = at(i, 0);
    const std::ptrdiff_t w = w_;
    const float *__restrict l0 = p_->lab[0][0].data() + row;
    const float *__restrict a0 = p_->lab[0][1].data() + row;
    const float *__restrict b0 = p_->lab[0][2].data() + row;
    const float *__restrict l1 = p_->lab[1][0].data() + row;
    const float *__restrict a1 = p_->lab[1][1].data() + row;
    const float *__restrict b1 = p_->lab[1][2].data() + row;
    std::int32_t *__restrict along_row = p_->homogeneity[0].data() + row;
    std::int32_t *__restrict along_column = p_->homogeneity[1].data() + row;
    auto lightness = [](const float *l, int j, std::ptrdiff_t k) { return std::fabs(l[j] - l[j + k]); };
    auto chroma = [](const float *a, const float *b, int j, std::ptrdiff_t k) {
      const float da = a[j] - a[j + k];
      const float db = b[j] - b[j + k];
      return da * da + db * db;
    };
    for (int j = 4; j < w_ - 4; ++j) {
      const float l0_left = lightness(l0, j, -1), l0_right = lightness(l0, j, 1);
      const float l0_up = lightness(l0, j, -w), l0_down = lightness(l0, j, w);
      const float l1_left = lightness(l1, j, -1), l1_right = lightness(l1, j, 1);
      const float l1_up = lightness(l1, j, -w), l1_down = lightness(l1, j, w);
      const float c0_left = chroma(a0, b0, j, -1), c0_right = chroma(a0, b0, j, 1);
      const float c0_up = chroma(a0, b0, j, -w), c0_down = chroma(a0, b0, j, w);
      const float c1_left = chroma(a1, b1, j, -1), c1_right = chroma(a1, b1, j, 1);
      const float c1_up = chroma(a1, b1, j, -w), c1_down = chroma(a1, b1, j, w);
      const float lightness_limit = std::min(std::max(l0_left, l0_right), std::max(l1_up, l1_down));
      const float chroma_limit = std::min(std::max(c0_left, c0_right), std::max(c1_up, c1_down));
      auto within = [&](float l, float c) { return static_cast<int>((l <= lightness_limit) & (c <= chroma_limit)); };
      along_row[j] =
          within(l0_left, c0_left) + within(l0_right, c0_right) + within(l0_up, c0_up) + within(l0_down, c0_down);
      along_column[j] =
          within(l1_left, c1_left) + within(l1_right, c1_right) + within(l1_up, c1_up) + within(l1_down, c1_down);
    }
  }

  // The 3 × 3 sums of both directions' homogeneity are compared, so only
  // their difference is summed: first along each row, then down.
  void sum_preference_along_row(int i) {
    const std::size_t row = at(i, 0);
    const std::int32_t *__restrict along_row = p_->homogeneity[0].data() + row;
    const std::int32_t *__restrict along_column = p_->homogeneity[1].data() + row;
    std::int32_t *__restrict preference = p_->preference.data() + row;
    for (int j = kMargin; j < w_ - kMargin; ++j) {
      const int sum = along_row[j - 1] + along_row[j] + along_row[j + 1] - along_column[j - 1] - along_column[j] -
                      along_column[j + 1];
      preference[j] = sum;
    }
  }

  // The more homogeneous direction's pixel, or the mean of both on a tie.
  void write_chosen(int i) {
    const std::size_t row = at(i, 0);
    const std::ptrdiff_t w = w_;
    const std::int32_t *preference = p_->preference.data() + row;
    const std::size_t y = static_cast<std::size_t>(top_ + i) - first_row_;
    std::uint8_t *out = out_ + (y * m_.width + static_cast<std::size_t>(left_ + kMargin)) * 6;
    for (int j = kMargin; j < w_ - kMargin; ++j) {
      const int score = preference[j - w] + preference[j] + preference[j + w];
      for (int c = 0; c < 3; ++c) {
        const int along_row = p_->rgb[0][c][row + j];
        const int along_column = p_->rgb[1][c][row + j];
        const int chosen = score > 0 ? along_row : score < 0 ? along_column : (along_row + along_column) >> 1;
        *out++ = static_cast<std::uint8_t>(chosen & 0xff);
        *out++ = static_cast<std::uint8_t>(chosen >> 8);
      }
    }
  }

  const BayerMosaic &m_;
  const XyzFromCamera &xyz_;
  const float *f_;
  std::size_t first_row_;
  std::uint8_t *out_;
  TilePlanes *p_ = nullptr;
  std::int64_t top_ = 0;
  std::int64_t left_ = 0;
  int w_ = 0;
  int h_ = 0;
};

}  // namespace

bool is_bayer_tile(const std::array<std::uint8_t, 4> &colour) {
  const bool greens_on_a_diagonal = (colour[0] == 1 && colour[3] == 1) || (colour[1] == 1 && colour[2] == 1);
  const auto count = [&](std::uint8_t c) { return std::count(colour.begin(), colour.end(), c); };
  return greens_on_a_diagonal && count(0) == 1 && count(1) == 2 && count(2) == 1;
}

struct BayerDemosaic::Workspace {
  tbb::enumerable_thread_specific<TilePlanes> planes;
};

BayerDemosaic::BayerDemosaic(const BayerMosaic &mosaic, const XyzFromCamera &xyz_from_camera)
    : mosaic_(mosaic), xyz_(xyz_from_camera), workspace_(std::make_shared<Workspace>()) {}

void BayerDemosaic::rows(std::uint32_t begin, std::uint32_t end, std::span<std::uint8_t> rgb16) const {
  const std::vector<float> &companding = lab_companding();
  gpu::for_each_row_band(end - begin, kBandRows, [&](std::uint32_t b0, std::uint32_t b1) {
    TileDemosaic tile(mosaic_, xyz_, companding, begin, rgb16.data());
    TilePlanes &mine = workspace_->planes.local();
    for (std::uint32_t x0 = 0; x0 < mosaic_.width; x0 += kTileColumns)
      tile.run(begin + b0, begin + b1, x0, std::min(mosaic_.width, x0 + kTileColumns), mine);
  });
}

void demosaic_bayer(const BayerMosaic &mosaic, const XyzFromCamera &xyz_from_camera, std::span<std::uint8_t> rgb16) {
  BayerDemosaic(mosaic, xyz_from_camera).rows(0, mosaic.height, rgb16);
}

}  // namespace vornel::rawd
