/*
 * Encodes packed RGB samples as a PNG held in memory, with the ICC profile embedded. write_png
 * owns a PngSink that libpng receives twice: as the I/O pointer, through which append collects
 * output, and as the error pointer, through which leave_on_error stores the message. A libpng
 * error jumps back into compress, which frees the libpng structs and returns false; write_png then
 * answers the message instead of the bytes.
 */
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "core/export_writers.h"

namespace vornel::export_writers {
namespace {

struct PngSink {
  FileBytes bytes;
  char message[256] = {};
};

void append(png_structp png, png_bytep data, png_size_t length) {
  auto *sink = static_cast<PngSink *>(png_get_io_ptr(png));
  sink->bytes.insert(sink->bytes.end(), data, data + length);
}

// Given a null flush function, libpng falls back to its stdio flush, which would treat the sink as
// a FILE.
void flush_nothing(png_structp) {}

// libpng must not regain control after an error, hence the jump. Copying at most 255 characters
// keeps the zeroed last byte as terminator.
[[noreturn]] void leave_on_error(png_structp png, png_const_charp message) {
  auto *sink = static_cast<PngSink *>(png_get_error_ptr(png));
  std::strncpy(sink->message, message, sizeof sink->message - 1);
  png_longjmp(png, 1);
}

void ignore_warning(png_structp, png_const_charp) {}

// Only the sink outlives a longjmp; it is owned by the caller.
bool compress(const std::uint8_t *samples, int bit_depth, std::uint32_t width, std::uint32_t height,
              const color::IccBytes &icc, PngCompression compression, PngSink *sink) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, sink, leave_on_error, ignore_warning);
  if (!png) {
    std::strcpy(sink->message, "out of memory");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, sink, append, flush_nothing);
  if (compression == PngCompression::Fast) {
    // One cheap filter and zlib's fastest level: several times faster than
    // the adaptive filter at the default level, for somewhat larger files.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_level(png, 1);
  }
  png_set_IHDR(png, info, width, height, bit_depth, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_iCCP(png, info, "ICC profile", PNG_COMPRESSION_TYPE_BASE, icc.data(), static_cast<png_uint_32>(icc.size()));
  png_write_info(png, info);
  // Bytes per row: 100 pixels take 300 at 8 bits and 600 at 16. No byte swap is set, so 16-bit
  // samples must come high byte first.
  const std::size_t stride = std::size_t{width} * 3 * (bit_depth / 8);
  for (std::uint32_t y = 0; y < height; ++y) png_write_row(png, samples + y * stride);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

WriteResult write_png(std::span<const std::uint8_t> samples, int bit_depth, std::uint32_t width, std::uint32_t height,
                      const color::IccBytes &icc, PngCompression compression) {
  PngSink sink;
  if (!compress(samples.data(), bit_depth, width, height, icc, compression, &sink)) return std::string(sink.message);
  return std::move(sink.bytes);
}

}  // namespace vornel::export_writers
