#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/color_profile.h"
#include "base/expected.h"
#include "core/image_exif.h"
#include "gpu/image_allocator.h"

namespace vornel {

// How a codec hands over its samples, 8 bits each, before anything is
// converted: the layouts the colour profiles of the files can describe.
enum class SampleLayout {
  Gray,
  GrayAlpha,
  Rgb,
  Rgba,
  Cmyk,          // ink amounts, 255 = full ink
  CmykInverted,  // as Adobe writes CMYK JPEGs: 255 = no ink
};

std::size_t samples_per_pixel(SampleLayout layout);

// What a codec decoded, in the file's stored orientation.
struct DecodedRaster {
  ImageBytes samples;
  SampleLayout layout = SampleLayout::Rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  Orientation orientation = Orientation::Upright;
  std::optional<color::IccBytes> icc;
};

// The most one decode may allocate for pixels.
inline constexpr std::uint64_t kDecodeMemoryLimit = 512ull * 1024 * 1024;

// Why a raster of this size may not be decoded, checked before any pixel
// buffer is allocated: when the codec's own buffer (bytes_per_pixel per
// pixel) or the RGBA8 result passes the decode limit, or when renders and
// exports of the photo would not fit this machine, the memory budget's
// text naming the megapixels and the memory they need. None when it may.
std::optional<std::string> decode_refusal(std::uint64_t width, std::uint64_t height, std::uint64_t bytes_per_pixel);

// The samples as straight RGBA8 taken at face value (as sRGB): grey copied to
// R, G and B, missing alpha 255, CMYK by the plain ink formula.
// RGBA samples are taken over as they are.
ImageBytes expand_to_rgba8(DecodedRaster &&raster);

// The samples as sRGB RGBA8 given the profile they are encoded in: RGB
// profiles through transform_rgba8_to_srgb, grey and CMYK profiles in their
// own colour space; a profile that does not describe the samples' colour
// space is ignored and the samples are taken as sRGB. The samples are taken
// over only once the conversion can be made: a refusal leaves the raster as
// it was.
Expected<ImageBytes, color::ColorError> raster_to_srgb_rgba8(DecodedRaster &&raster,
                                                             const color::ColorProfile &profile);

}  // namespace vornel
