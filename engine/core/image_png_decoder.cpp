#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "core/image_decoders.h"

namespace vornel::image_decoders {
namespace {

struct PngSource {
  const std::uint8_t *data = nullptr;
  std::size_t size = 0;
  std::size_t position = 0;
  char message[256] = {};
};

void read_from_memory(png_structp png, png_bytep out, png_size_t length) {
  auto *source = static_cast<PngSource *>(png_get_io_ptr(png));
  if (length > source->size - source->position) png_error(png, "unexpected end of PNG data");
  std::memcpy(out, source->data + source->position, length);
  source->position += length;
}

[[noreturn]] void leave_on_error(png_structp png, png_const_charp message) {
  auto *source = static_cast<PngSource *>(png_get_error_ptr(png));
  std::strncpy(source->message, message, sizeof source->message - 1);
  png_longjmp(png, 1);
}

void ignore_warning(png_structp, png_const_charp) {}

// What the header says, read before any pixel buffer exists.
struct PngHeader {
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bit_depth = 0;
  int color_type = 0;
  std::size_t rowbytes_after_transforms = 0;
  int channels_after_transforms = 0;
  png_bytep icc = nullptr;  // owned by libpng's info struct
  png_uint_32 icc_length = 0;
  png_bytep exif = nullptr;  // owned by libpng's info struct
  png_uint_32 exif_length = 0;
};

// libpng reports fatal errors by longjmp; every phase arms its own jump point
// and keeps only plain C data in its frame.
bool read_header(png_structp png, png_infop info, PngHeader *header) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  png_get_IHDR(png, info, &header->width, &header->height, &header->bit_depth, &header->color_type, nullptr, nullptr,
               nullptr);
  png_charp name = nullptr;
  int compression = 0;
  if (png_get_valid(png, info, PNG_INFO_iCCP))
    png_get_iCCP(png, info, &name, &compression, &header->icc, &header->icc_length);
  if (png_get_valid(png, info, PNG_INFO_eXIf)) png_get_eXIf_1(png, info, &header->exif_length, &header->exif);
  // Palette and low-bit grey become 8-bit, transparency becomes alpha, 16-bit
  // samples are scaled (not truncated) to 8; grey stays grey for its profile.
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  header->rowbytes_after_transforms = png_get_rowbytes(png, info);
  header->channels_after_transforms = png_get_channels(png, info);
  return true;
}

bool read_pixels(png_structp png, png_infop info, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  png_read_end(png, info);
  return true;
}

SampleLayout layout_for(int channels) {
  switch (channels) {
    case 1: return SampleLayout::Gray;
    case 2: return SampleLayout::GrayAlpha;
    case 3: return SampleLayout::Rgb;
    default: return SampleLayout::Rgba;
  }
}

struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngReader() { png_destroy_read_struct(&png, &info, nullptr); }
};

}  // namespace

RasterResult decode_png(std::span<const std::uint8_t> bytes) {
  PngSource source{bytes.data(), bytes.size(), 0, {}};
  PngReader reader;
  reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, leave_on_error, ignore_warning);
  if (!reader.png) return std::string("out of memory");
  reader.info = png_create_info_struct(reader.png);
  if (!reader.info) return std::string("out of memory");
  png_set_read_fn(reader.png, &source, read_from_memory);

  PngHeader header;
  if (!read_header(reader.png, reader.info, &header)) return std::string(source.message);
  // 16-bit samples are scaled while rows are read, so the only pixel buffer
  // is the 8-bit one.
  if (auto refused = decode_refusal(header.width, header.height, header.channels_after_transforms)) return *refused;

  DecodedRaster raster;
  raster.width = header.width;
  raster.height = header.height;
  raster.layout = layout_for(header.channels_after_transforms);
  if (header.icc && header.icc_length > 0) raster.icc = color::IccBytes(header.icc, header.icc + header.icc_length);
  if (header.exif && header.exif_length > 0) raster.orientation = exif_orientation({header.exif, header.exif_length});

  const std::size_t stride = header.rowbytes_after_transforms;
  raster.samples = gpu::zeroed_in_parallel<std::uint8_t>(stride * header.height);
  std::vector<png_bytep> rows(header.height);
  for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = raster.samples.data() + y * stride;
  if (!read_pixels(reader.png, reader.info, rows.data())) return std::string(source.message);
  return raster;
}

}  // namespace vornel::image_decoders
