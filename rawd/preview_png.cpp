/*
 * Encodes a packed 8-bit bitmap with libpng, which hands its output piece by piece to a callback
 * that appends it to a vector. Bad dimensions, too few pixels or a libpng error give none.
 */
#include "preview_png.h"

#include <png.h>

namespace vornel::rawd {
namespace {

void append_to_vector(png_structp png, png_bytep data, png_size_t length) {
  auto *out = static_cast<std::vector<std::uint8_t> *>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

}  // namespace

std::optional<std::vector<std::uint8_t>> encode_preview_png(std::span<const std::uint8_t> pixels, std::uint32_t width,
                                                            std::uint32_t height, int channels) {
  // Widened before multiplying; 160 × 120 in 3 channels needs 57600 bytes.
  if ((channels != 1 && channels != 3) || width == 0 || height == 0 ||
      pixels.size() < std::size_t{width} * height * channels)
    return std::nullopt;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return std::nullopt;
  png_infop info = png_create_info_struct(png);
  std::vector<std::uint8_t> out;
  // libpng reports errors by jumping back here, where setjmp then returns nonzero. It must
  // therefore be set before the first call that writes, and this branch frees both structs.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return std::nullopt;
  }
  png_set_write_fn(png, &out, append_to_vector, nullptr);
  png_set_IHDR(png, info, width, height, 8, channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::size_t stride = std::size_t{width} * channels;
  for (std::uint32_t row = 0; row < height; ++row)
    png_write_row(png, const_cast<png_bytep>(pixels.data() + row * stride));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace vornel::rawd
