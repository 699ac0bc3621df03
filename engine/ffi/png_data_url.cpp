/*
 * Encodes a float image as a fast-compressed sRGB PNG and wraps it in base64 text; an encoder
 * failure becomes a CallError instead.
 */
#include "ffi/png_data_url.h"

#include "core/export_encode.h"
#include "ffi/base64.h"

namespace vornel::ffi {

Expected<std::string, CallError> png_data_url(const RgbF32Image &image) {
  auto png = encode_with_options(
      image, {color::ColorProfile::srgb(), ExportFormat::png(), export_writers::PngCompression::Fast});
  if (!png) return CallError{"encode error: " + png.error().message()};
  return "data:image/png;base64," + base64_encode(*png);
}

}  // namespace vornel::ffi
