/*
 * Opens RAW files with LibRaw, takes their metadata and picks how they are developed. Opening
 * unpacks the sensor data and reads the metadata once; each develop then tries the parallel Bayer
 * path and falls back to LibRaw's own processing. The file's bytes stay with the LibRaw object
 * that reads them. Previews take a separate path with a LibRaw object of their own, which never
 * unpacks the sensor data.
 */
#include "raw_file.h"

#include <libraw/libraw.h>

#include <algorithm>
#include <cstring>

#include "bayer_develop.h"
#include "dng_opcodes.h"
#include "libraw_develop.h"
#include "preview_png.h"

namespace vornel::rawd {
namespace {

std::string libraw_failure(const char *step, int code) { return std::string(step) + ": " + libraw_strerror(code); }

std::optional<std::string> text_or_none(const char *text) {
  std::string value(text);
  if (value.empty()) return std::nullopt;
  return value;
}

// Candidates are given in order of preference; zero, negative and NaN values all fail the
// comparison and count as unknown.
std::optional<float> first_positive(std::initializer_list<float> candidates) {
  for (float value : candidates)
    if (value > 0) return value;
  return std::nullopt;
}

raw_proto::LensMeta lens_meta(const libraw_data_t &data) {
  const auto &lens = data.lens;
  raw_proto::LensMeta meta;
  // The general lens name is preferred, and the maker notes' name fills in when it is empty.
  meta.name = text_or_none(lens.Lens);
  if (!meta.name) meta.name = text_or_none(lens.makernotes.Lens);
  meta.make = text_or_none(lens.LensMake);
  // LibRaw marks an unknown lens id with all bits set.
  if (lens.makernotes.LensID != 0 && lens.makernotes.LensID != ~0ull) meta.id = lens.makernotes.LensID;
  meta.focal_length = first_positive({data.other.focal_len});
  meta.min_focal = first_positive({lens.MinFocal, lens.makernotes.MinFocal, lens.dng.MinFocal});
  meta.max_focal = first_positive({lens.MaxFocal, lens.makernotes.MaxFocal, lens.dng.MaxFocal});
  meta.max_aperture =
      first_positive({lens.MaxAp4MinFocal, lens.makernotes.MaxAp4MinFocal, lens.dng.MaxAp4MinFocal, lens.EXIF_MaxAp});
  return meta;
}

// LibRaw fills cam_xyz from its own camera table but leaves it empty for a
// DNG, whose matrices it keeps per calibration illuminant; the D65 one (21)
// is the one its colour conversion uses, so it stands in.
raw_proto::Matrix3 camera_from_xyz(const libraw_colordata_t &color) {
  raw_proto::Matrix3 matrix{};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) matrix[row][col] = color.cam_xyz[row][col];
  // Generic because it serves both the 3 × 3 result and LibRaw's own arrays, which have other
  // dimensions.
  auto is_zero = [](const auto &m) {
    for (const auto &row : m)
      for (float value : row)
        if (value != 0) return false;
    return true;
  };
  if (!is_zero(matrix)) return matrix;
  const libraw_dng_color_t *chosen = nullptr;
  for (const auto &candidate : color.dng_color) {
    if (is_zero(candidate.colormatrix)) continue;
    // The first matrix that is not all zero is kept unless a later one is for illuminant 21: with
    // 17 then 21 the second is taken, with 21 then 17 the first stays. If all are empty the result
    // stays zero.
    if (chosen == nullptr || candidate.illuminant == 21) chosen = &candidate;
  }
  if (chosen != nullptr)
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col) matrix[row][col] = chosen->colormatrix[row][col];
  return matrix;
}

// Must run after unpacking and before the first develop, because LibRaw's processing rewrites the
// working copies in imgdata that are read here. The opcode lists come from the file's bytes
// instead.
raw_proto::RawMeta read_meta(LibRaw &raw, std::span<const std::uint8_t> file) {
  const libraw_data_t &data = raw.imgdata;
  const auto &color = data.color;
  raw_proto::RawMeta meta;
  meta.width = data.sizes.width;
  meta.height = data.sizes.height;
  meta.orientation = exif_orientation_from_flip(data.sizes.flip);
  meta.make = data.idata.make;
  meta.model = data.idata.model;
  std::copy(std::begin(color.cam_mul), std::end(color.cam_mul), meta.cam_mul.begin());
  meta.cam_xyz = camera_from_xyz(color);
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) meta.rgb_cam[row][col] = color.rgb_cam[row][col];
  // Clamped first, as a negative count would turn into a huge unsigned one.
  meta.colors = static_cast<std::uint32_t>(std::max(data.idata.colors, 0));
  meta.raw_color = data.rawdata.ioparams.raw_color != 0;
  meta.as_shot_wb_applied = color.as_shot_wb_applied != 0;
  meta.black = color.black;
  // The largest of the per-channel linear limits counts; when none is positive, the general white
  // level stands in.
  long linear_max = *std::max_element(std::begin(color.linear_max), std::end(color.linear_max));
  meta.linear_max = linear_max > 0 ? static_cast<std::uint32_t>(linear_max) : color.maximum;
  meta.baseline_exposure = color.dng_levels.baseline_exposure;
  meta.lens = lens_meta(data);
  DngOpcodeLists opcodes = read_dng_opcode_lists(file);
  meta.dng_opcode_list2 = std::move(opcodes.list2);
  meta.dng_opcode_list3 = std::move(opcodes.list3);
  // Only a 2 × 2 Bayer tile has a pattern; X-Trans and linear DNGs have none.
  if (data.idata.filters >= 1000) {
    decltype(meta.cfa_pattern)::value_type pattern;
    for (int row = 0; row < 2; ++row)
      for (int col = 0; col < 2; ++col) pattern[row][col] = static_cast<std::uint8_t>(raw.COLOR(row, col));
    meta.cfa_pattern = pattern;
  }
  // LibRaw delivers the whole active area, so the frame starts at its origin.
  meta.crop_origin = {0, 0};
  meta.active_size = {data.sizes.width, data.sizes.height};
  meta.has_crop_rect = data.sizes.raw_inset_crop.cwidth > 0 && data.sizes.raw_inset_crop.cheight > 0;
  return meta;
}

}  // namespace

// A flip outside 0 to 7 gives 1, upright. Flip 6 transposes and mirrors rows, a quarter turn
// clockwise, which is Exif 6; flip 3 mirrors both ways, a half turn, which is Exif 3.
std::uint16_t exif_orientation_from_flip(int flip) {
  // LibRaw's flip bits: 1 mirrors columns, 2 mirrors rows, 4 transposes.
  static constexpr std::uint16_t kExif[8] = {1, 2, 4, 3, 5, 8, 6, 7};
  return flip >= 0 && flip < 8 ? kExif[flip] : 1;
}

OpenedRaw::OpenedRaw(ImageBytes file, std::unique_ptr<LibRaw> raw) : file_(std::move(file)), raw_(std::move(raw)) {}

// Defined here because deleting through the unique_ptr needs LibRaw's full definition, which this
// file includes.
OpenedRaw::~OpenedRaw() = default;

Outcome<std::unique_ptr<OpenedRaw>> OpenedRaw::open(ImageBytes file) {
  if (file.empty()) return std::string("empty RAW file");
  std::unique_ptr<OpenedRaw> opened(new OpenedRaw(std::move(file), std::make_unique<LibRaw>(0)));
  LibRaw &raw = *opened->raw_;
  // The buffer passed is the member, not the parameter, which has been moved from. LibRaw keeps
  // reading it during unpacking without a copy of its own, so it has to live as long as the LibRaw
  // object. An early return frees both.
  if (int rc = raw.open_buffer(opened->file_.data(), opened->file_.size()); rc != LIBRAW_SUCCESS)
    return libraw_failure("open", rc);
  if (int rc = raw.unpack(); rc != LIBRAW_SUCCESS) return libraw_failure("unpack", rc);
  opened->meta_ = read_meta(raw, opened->file_);
  return opened;
}

// The returned frame makes its rows from this file's data, so this object must outlive it. A frame
// from the fallback also has to be sent before the next develop, which rebuilds the image its rows
// are copied from. The Bayer path comes first and reads only the copies kept at unpacking, so
// earlier develops through LibRaw do not disturb it.
Outcome<FrameRows> OpenedRaw::develop(const RequestedBalance &wb) {
  if (auto frame = bayer_rows(*raw_, wb)) return std::move(*frame);
  return libraw_rows(*raw_, wb);
}

Outcome<ImageBytes> extract_preview(std::span<const std::uint8_t> file) {
  if (file.empty()) return std::string("empty RAW file");
  auto raw = std::make_unique<LibRaw>(0);
  // LibRaw only reads the buffer, but its interface takes a mutable pointer.
  if (int rc = raw->open_buffer(const_cast<std::uint8_t *>(file.data()), file.size()); rc != LIBRAW_SUCCESS)
    return libraw_failure("open", rc);
  if (int rc = raw->unpack_thumb(); rc != LIBRAW_SUCCESS) return libraw_failure("preview", rc);
  const libraw_thumbnail_t &thumb = raw->imgdata.thumbnail;
  if (thumb.thumb == nullptr || thumb.tlength == 0) return std::string("the file has no preview");
  // A view of memory LibRaw owns and frees on return, so each case below copies or encodes it into
  // a new buffer.
  std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t *>(thumb.thumb), thumb.tlength);
  switch (thumb.tformat) {
    // A JPEG preview is handed on byte for byte, without being decoded.
    case LIBRAW_THUMBNAIL_JPEG: return ImageBytes(bytes.begin(), bytes.end());
    case LIBRAW_THUMBNAIL_BITMAP:
      // The encoder checks the dimensions and channel count against the byte count, and its
      // refusal becomes the error below.
      if (auto png = encode_preview_png(bytes, thumb.twidth, thumb.theight, thumb.tcolors))
        return ImageBytes(png->begin(), png->end());
      return std::string("the bitmap preview could not be encoded");
    default: return std::string("the preview is in a format this decoder does not convert");
  }
}

}  // namespace vornel::rawd
