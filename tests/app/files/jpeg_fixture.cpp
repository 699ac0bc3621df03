/*
 * Makes JPEGs in memory with libjpeg and decodes JPEG bytes back to RGB samples. Both makers hand
 * a row filler to encodedJpeg, which drives the compressor one scanline at a time and returns a
 * copy of the finished bytes. The decoder replaces libjpeg's error exit with a jump back into
 * itself, so input that libjpeg rejects gives an empty vector instead of ending the process.
 */
#include "jpeg_fixture.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>

#include <jpeglib.h>

namespace vornel::test {

namespace {

// `manager` must stay the first member: libjpeg holds only a pointer to it, which jumpOnError
// casts back to the whole struct.
struct ErrorJump {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

void jumpOnError(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorJump *>(info->err)->jump, 1); }

}  // namespace

namespace {

// A baseline JPEG of `width` by `height` RGB pixels, each row filled by
// `fillRow(y, row)`.
QByteArray encodedJpeg(int width, int height, const std::function<void(int, JSAMPLE *)> &fillRow) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char *buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates this buffer and replaces it as it grows, so pointer and size are final only
  // after jpeg_finish_compress, and freeing it falls to the caller.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(static_cast<size_t>(width) * 3);
  while (info.next_scanline < info.image_height) {
    fillRow(static_cast<int>(info.next_scanline), row.data());
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  QByteArray jpeg(reinterpret_cast<const char *>(buffer), static_cast<qsizetype>(size));
  std::free(buffer);
  return jpeg;
}

}  // namespace

QByteArray makeGradientJpeg(int width, int height) {
  return encodedJpeg(width, height, [&](int y, JSAMPLE *row) {
    for (int x = 0; x < width; ++x) {
      // Integer division keeps the ramp below 255: at width 64 the last column gives 63 * 255 / 64
      // = 251.
      row[x * 3 + 0] = static_cast<JSAMPLE>(x * 255 / width);
      row[x * 3 + 1] = static_cast<JSAMPLE>(y * 255 / height);
      row[x * 3 + 2] = static_cast<JSAMPLE>((x ^ y) & 0xff);
    }
  });
}

QByteArray makeNoiseJpeg(int width, int height) {
  // The fixed seed makes calls of the same size produce the same samples.
  std::minstd_rand noise(1);
  return encodedJpeg(width, height, [&](int, JSAMPLE *row) {
    for (int i = 0; i < width * 3; ++i) row[i] = static_cast<JSAMPLE>(noise() & 0xff);
  });
}

std::vector<std::uint8_t> decodeJpegPixels(const QByteArray &jpeg) {
  jpeg_decompress_struct info{};
  ErrorJump errors{};
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = jumpOnError;
  // Held outside the locals that longjmp may leave indeterminate.
  const auto pixels = std::make_unique<std::vector<std::uint8_t>>();
  // An error in a libjpeg call below lands here, where the decoder's memory is released.
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&info);
    return {};
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(jpeg.constData()),
               static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&info, TRUE);
  // Set after the header is read, which picks the default output colour space, and before
  // decompression starts, which fixes it.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  const size_t stride = static_cast<size_t>(info.output_width) * 3;
  pixels->resize(stride * info.output_height);
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[] = {pixels->data() + stride * info.output_scanline};
    jpeg_read_scanlines(&info, rows, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return std::move(*pixels);
}

}  // namespace vornel::test
