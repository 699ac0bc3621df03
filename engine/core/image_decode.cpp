/*
 * Turns the bytes of an encoded picture into upright RGBA8 in sRGB, together with the profile it
 * came in. A jpg or jpeg extension selects a strict route that fails on an unusable profile;
 * otherwise the leading bytes pick the codec, and a lenient route falls back to sRGB. Both routes
 * note the raster's size and orientation before its samples are moved into the colour conversion,
 * then turn the converted pixels upright. Failures travel back as ImageLoadError values.
 */
#include "core/image_decode.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/image_decoders.h"
#include "core/image_orientation.h"

namespace vornel {
namespace {

enum class Signature { Jpeg, Png, Webp, Tiff, Unknown };

// The length test comes first, so memcmp is not reached when the buffer is too short to hold the
// prefix at that position.
bool starts_with(std::span<const std::uint8_t> bytes, std::string_view prefix, std::size_t at = 0) {
  return bytes.size() >= at + prefix.size() && std::memcmp(bytes.data() + at, prefix.data(), prefix.size()) == 0;
}

Signature signature_of(std::span<const std::uint8_t> bytes) {
  using namespace std::string_view_literals;
  if (starts_with(bytes, "\xFF\xD8\xFF"sv)) return Signature::Jpeg;
  if (starts_with(bytes, "\x89PNG\r\n\x1A\n"sv)) return Signature::Png;
  // RIFF is a general container, so the form type at byte 8, after the 4-byte chunk size, must say
  // WEBP too.
  if (starts_with(bytes, "RIFF"sv) && starts_with(bytes, "WEBP"sv, 8)) return Signature::Webp;
  // The sv literals keep the embedded zero byte, so all four bytes are compared. II marks
  // little-endian and MM big-endian; '*' is 42 for classic TIFF and '+' is 43 for BigTIFF.
  if (starts_with(bytes, "II*\0"sv) || starts_with(bytes, "MM\0*"sv) || starts_with(bytes, "II+\0"sv) ||
      starts_with(bytes, "MM\0+"sv))
    return Signature::Tiff;
  return Signature::Unknown;
}

bool is_jpeg_extension(std::string_view extension) {
  auto equals_ignoring_case = [&](std::string_view word) {
    // The four-iterator form also compares lengths, so "jpgx" does not match; neither does ".jpg"
    // with its dot.
    return std::equal(extension.begin(), extension.end(), word.begin(), word.end(),
                      [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; });
  };
  return equals_ignoring_case("jpg") || equals_ignoring_case("jpeg");
}

// The raster's size and orientation, kept while its samples move on.
struct RasterShape {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Orientation orientation = Orientation::Upright;
};

RasterShape shape_of(const DecodedRaster &raster) { return {raster.width, raster.height, raster.orientation}; }

LoadedImage upright(ImageBytes rgba, const RasterShape &shape, color::ColorProfile profile) {
  LoadedImage image;
  image.profile = std::move(profile);
  image.width = shape.width;
  image.height = shape.height;
  if (shape.orientation != Orientation::Upright) {
    rgba = reorient<4>(rgba, shape.width, shape.height, shape.orientation);
    // Width and height in the shape are the stored sides: a 4000×3000 raster marked Rotate90 is
    // reported as 3000×4000.
    if (orientation_swaps_sides(shape.orientation)) std::swap(image.width, image.height);
  }
  image.rgba = std::move(rgba);
  return image;
}

// Files found by their signature: an embedded profile is honoured when it can
// be used and otherwise ignored, so such a file always opens (as sRGB).
DecodeResult finish_leniently(DecodedRaster &&raster, const char *profile_name) {
  const RasterShape shape = shape_of(raster);
  if (raster.icc && !raster.icc->empty()) {
    if (auto profile = color::ColorProfile::from_icc(profile_name, *raster.icc)) {
      if (auto rgba = raster_to_srgb_rgba8(std::move(raster), *profile))
        return upright(std::move(*rgba), shape, std::move(*profile));
    }
  }
  return upright(expand_to_rgba8(std::move(raster)), shape, color::ColorProfile::srgb());
}

DecodeResult decode_by_signature(std::span<const std::uint8_t> bytes) {
  // Starts out as an error, so the Unknown case can simply break and still report this message.
  image_decoders::RasterResult raster = std::string("The image format could not be determined");
  const char *profile_name = "";
  switch (signature_of(bytes)) {
    case Signature::Jpeg:
      raster = image_decoders::decode_jpeg(bytes);
      profile_name = "Embedded JPEG ICC";
      break;
    case Signature::Png:
      raster = image_decoders::decode_png(bytes);
      profile_name = "Embedded PNG ICC";
      break;
    case Signature::Webp:
      raster = image_decoders::decode_webp(bytes);
      profile_name = "Embedded WEBP ICC";
      break;
    case Signature::Tiff:
      raster = image_decoders::decode_tiff(bytes);
      profile_name = "Embedded TIFF ICC";
      break;
    case Signature::Unknown: break;
  }
  if (!raster) return ImageLoadError::from_codec(raster.error());
  return finish_leniently(std::move(*raster), profile_name);
}

}  // namespace

DecodeResult decode_jpeg(std::span<const std::uint8_t> bytes) {
  // The profile is judged from the header alone, before any pixel is decoded.
  auto icc = image_decoders::read_jpeg_icc(bytes);
  if (!icc) return ImageLoadError::from_codec(icc.error());
  auto profile = color::profile_from_icc_or_srgb("Embedded JPEG ICC", *icc);
  if (!profile) return ImageLoadError::invalid_profile(profile.error());
  auto raster = image_decoders::decode_jpeg(bytes);
  if (!raster) return ImageLoadError::from_codec(raster.error());
  // Copied out now because the conversion below consumes the raster, while upright still needs its
  // sides and orientation.
  const RasterShape shape = shape_of(*raster);
  auto rgba = raster_to_srgb_rgba8(std::move(*raster), *profile);
  if (!rgba) return ImageLoadError::invalid_profile(rgba.error());
  return upright(std::move(*rgba), shape, std::move(*profile));
}

DecodeResult decode_ldr_image(std::span<const std::uint8_t> bytes, std::optional<std::string_view> extension) {
  // The extension outranks the content: a PNG named photo.jpg goes to the JPEG decoder, while a
  // JPEG with another extension or none takes the lenient route.
  if (extension && is_jpeg_extension(*extension)) return decode_jpeg(bytes);
  return decode_by_signature(bytes);
}

}  // namespace vornel
