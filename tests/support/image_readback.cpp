/*
 * Decodes PNG, TIFF and JPEG files held in memory into a ReadBack: dimensions, channels, bit
 * depth, ICC profile if there is one, and the samples row by row with channels interleaved. No
 * colour conversion by profile takes place, so a test sees the stored profile and the decoded
 * values separately. The PNG and TIFF readers give no result for a file they cannot open or read
 * to its last row.
 */
#include "support/image_readback.h"

#include <cstdio>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "core/image_tiff_stream.h"

namespace vornel::test {
namespace {

struct PngInput {
  const Bytes *file;
  std::size_t position = 0;
};

void png_read_memory(png_structp png, png_bytep out, png_size_t length) {
  auto *input = static_cast<PngInput *>(png_get_io_ptr(png));
  // `position` never passes the end, so the subtraction cannot wrap: at 96 of 100 bytes, a request
  // for 8 exceeds the 4 left. png_error does not return, so the copy is not reached.
  if (length > input->file->size() - input->position) png_error(png, "short");
  std::memcpy(out, input->file->data() + input->position, length);
  input->position += length;
}

}  // namespace

std::optional<ReadBack> read_back_png(const Bytes &file) {
  PngInput input{&file};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // Set before the first read, as an error in any later libpng call lands here.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return std::nullopt;
  }
  png_set_read_fn(png, &input, png_read_memory);
  png_read_info(png, info);
  ReadBack out;
  out.width = png_get_image_width(png, info);
  out.height = png_get_image_height(png, info);
  out.channels = png_get_channels(png, info);
  out.bits = png_get_bit_depth(png, info);
  png_charp name;
  int compression;
  png_bytep profile;
  png_uint_32 length;
  // The profile's memory is libpng's and goes with the read struct, hence the copy.
  if (png_get_iCCP(png, info, &name, &compression, &profile, &length)) out.icc = Bytes(profile, profile + length);
  const std::size_t rowbytes = png_get_rowbytes(png, info);
  Bytes row(rowbytes);
  for (std::uint32_t y = 0; y < out.height; ++y) {
    png_read_row(png, row.data(), nullptr);
    // Steps by one sample, one byte at 8 bits and two at 16. PNG stores the high byte first, so 01
    // 02 becomes 258.
    for (std::size_t i = 0; i < rowbytes; i += out.bits / 8)
      out.samples.push_back(out.bits == 16 ? std::uint16_t(row[i] << 8 | row[i + 1]) : row[i]);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return out;
}

std::optional<ReadBack> read_back_tiff(const Bytes &file) {
  TiffMemoryStream stream;
  stream.source = file;
  TiffHandle tiff = open_tiff_memory(stream, "r", 0);
  if (!tiff) return std::nullopt;
  ReadBack out;
  // libtiff writes these tags through the pointers as 16-bit values, so they need 16-bit variables
  // before they go into `out`.
  std::uint16_t channels = 0, bits = 0, photometric = 0, compression = 0;
  TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &out.width);
  TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &out.height);
  TIFFGetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &channels);
  TIFFGetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetField(tiff.get(), TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetField(tiff.get(), TIFFTAG_COMPRESSION, &compression);
  out.channels = channels;
  out.bits = bits;
  out.tiff_photometric = photometric;
  out.tiff_compression = compression;
  std::uint32_t length = 0;
  void *profile = nullptr;
  // The profile still belongs to libtiff, so it is copied while the file is open.
  if (TIFFGetField(tiff.get(), TIFFTAG_ICCPROFILE, &length, &profile))
    out.icc = Bytes(static_cast<std::uint8_t *>(profile), static_cast<std::uint8_t *>(profile) + length);
  std::vector<std::uint16_t> row(std::size_t{out.width} * channels);
  for (std::uint32_t y = 0; y < out.height; ++y) {
    if (TIFFReadScanline(tiff.get(), row.data(), y, 0) < 0) return std::nullopt;
    out.samples.insert(out.samples.end(), row.begin(), row.end());
  }
  return out;
}

std::optional<ReadBack> read_back_jpeg(const Bytes &file) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, file.data(), file.size());
  // Has to precede reading the header, which otherwise drops the APP2 segments that carry the
  // profile; 0xffff keeps them at full length.
  jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xffff);
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) return std::nullopt;
  ReadBack out;
  JOCTET *profile = nullptr;
  unsigned int length = 0;
  // Fails when there is no complete profile, leaving `icc` unset. On success the buffer is the
  // caller's to free.
  if (jpeg_read_icc_profile(&cinfo, &profile, &length)) {
    out.icc = Bytes(profile, profile + length);
    std::free(profile);
  }
  // The output dimensions and component count read below are settled by this call.
  jpeg_start_decompress(&cinfo);
  out.width = cinfo.output_width;
  out.height = cinfo.output_height;
  out.channels = cinfo.output_components;
  out.bits = 8;
  Bytes row(std::size_t{out.width} * out.channels);
  // libjpeg advances output_scanline itself, and finishing requires that all rows have been read.
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW pointer = row.data();
    jpeg_read_scanlines(&cinfo, &pointer, 1);
    out.samples.insert(out.samples.end(), row.begin(), row.end());
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return out;
}

}  // namespace vornel::test
