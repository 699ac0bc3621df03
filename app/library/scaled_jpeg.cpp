#include "library/scaled_jpeg.h"

#include "library/eighth_scale_jpeg.h"
#include "library/thumbnail_decoder.h"

#include <QColorSpace>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace vornel::library::ScaledJpeg {

namespace {

// libjpeg's own buffers stay below this; a progressive stream keeps every
// coefficient of the whole image until its last scan, so a crafted header
// could otherwise ask for gigabytes.
constexpr long maxLibjpegBytes = 1L << 30;

constexpr int exifMarker = JPEG_APP0 + 1;
constexpr int iccMarker = JPEG_APP0 + 2;

// libjpeg reports a fatal error by longjmp. Each phase below arms its own
// jump point and keeps nothing but plain C data in its frame, so no
// destructor is ever skipped; the decompressor is destroyed by its owner.
struct Decompressor {
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  std::jmp_buf jump;
  bool created = false;

  Decompressor() {
    std::memset(&info, 0, sizeof info);
    info.err = jpeg_std_error(&errors);
    errors.error_exit = [](j_common_ptr common) {
      std::longjmp(static_cast<Decompressor *>(common->client_data)->jump, 1);
    };
    // Warnings about recoverable damage stay quiet.
    errors.emit_message = [](j_common_ptr, int) {};
    info.client_data = this;
  }
  ~Decompressor() {
    if (created) jpeg_destroy_decompress(&info);
  }
  Decompressor(const Decompressor &) = delete;
  Decompressor &operator=(const Decompressor &) = delete;
};

bool readHeader(Decompressor *d, QByteArrayView jpeg, bool keepMarkers) {
  if (setjmp(d->jump)) return false;
  jpeg_create_decompress(&d->info);
  d->created = true;
  d->info.mem->max_memory_to_use = maxLibjpegBytes;
  jpeg_mem_src(&d->info, reinterpret_cast<const unsigned char *>(jpeg.data()), static_cast<unsigned long>(jpeg.size()));
  if (keepMarkers) {
    jpeg_save_markers(&d->info, exifMarker, 0xffff);
    jpeg_save_markers(&d->info, iccMarker, 0xffff);
  }
  return jpeg_read_header(&d->info, TRUE) == JPEG_HEADER_OK;
}

// The joined ICC profile; libjpeg allocates it with malloc.
bool readIcc(Decompressor *d, JOCTET **icc, unsigned int *length) {
  if (setjmp(d->jump)) return false;
  jpeg_read_icc_profile(&d->info, icc, length);
  return true;
}

// The smallest of the scales 1/8, 1/4, 1/2 and 1 whose output covers
// `target`: libjpeg's inverse DCT and colour conversion have SIMD code for
// these, and the scales between them decode slower than the next larger one.
bool chooseScale(Decompressor *d, J_COLOR_SPACE outSpace, int targetWidth, int targetHeight) {
  if (setjmp(d->jump)) return false;
  d->info.out_color_space = outSpace;
  d->info.scale_num = 1;
  for (unsigned int denominator : {8u, 4u, 2u, 1u}) {
    d->info.scale_denom = denominator;
    jpeg_calc_output_dimensions(&d->info);
    if (int(d->info.output_width) >= targetWidth && int(d->info.output_height) >= targetHeight) break;
  }
  return true;
}

bool start(Decompressor *d) {
  if (setjmp(d->jump)) return false;
  return jpeg_start_decompress(&d->info) == TRUE;
}

bool readRows(Decompressor *d, uchar *bits, qsizetype stride) {
  if (setjmp(d->jump)) return false;
  JSAMPROW rows[16];
  while (d->info.output_scanline < d->info.output_height) {
    const JDIMENSION first = d->info.output_scanline;
    const JDIMENSION count = std::min<JDIMENSION>(16, d->info.output_height - first);
    for (JDIMENSION i = 0; i < count; ++i) rows[i] = bits + qsizetype(first + i) * stride;
    if (jpeg_read_scanlines(&d->info, rows, count) == 0) return false;
  }
  return true;
}

QByteArray exifOf(const jpeg_decompress_struct &info) {
  static constexpr char preamble[] = {'E', 'x', 'i', 'f', 0, 0};
  for (jpeg_saved_marker_ptr m = info.marker_list; m != nullptr; m = m->next) {
    if (m->marker != exifMarker || m->data_length <= sizeof preamble) continue;
    if (std::memcmp(m->data, preamble, sizeof preamble) != 0) continue;
    return QByteArray(reinterpret_cast<const char *>(m->data) + sizeof preamble,
                      qsizetype(m->data_length - sizeof preamble));
  }
  return {};
}

// Four samples a pixel, C M Y K, turned into RGB32 in place. Adobe's
// applications store every sample inverted and say so in their APP14 segment.
void cmykToRgb(QImage &image, bool inverted) {
  for (int y = 0; y < image.height(); ++y) {
    uchar *samples = image.scanLine(y);
    auto *pixels = reinterpret_cast<QRgb *>(samples);
    for (int x = 0; x < image.width(); ++x) {
      int c = samples[4 * x], m = samples[4 * x + 1], s = samples[4 * x + 2], k = samples[4 * x + 3];
      if (!inverted) c = 255 - c, m = 255 - m, s = 255 - s, k = 255 - k;
      pixels[x] = qRgb(c * k / 255, m * k / 255, s * k / 255);
    }
  }
}

QImage decodeWithLibjpeg(Decompressor *d, QImage::Format format) {
  if (!start(d)) return {};
  QImage image(int(d->info.output_width), int(d->info.output_height), format);
  if (image.isNull() || !readRows(d, image.bits(), image.bytesPerLine())) return {};
  if (d->info.out_color_space == JCS_CMYK) cmykToRgb(image, d->info.saw_Adobe_marker);
  return image;
}

}  // namespace

bool looksLikeJpeg(QByteArrayView bytes) { return bytes.startsWith("\xFF\xD8\xFF"); }

QSize size(QByteArrayView jpeg) {
  Decompressor d;
  if (!readHeader(&d, jpeg, false)) return {};
  return QSize(int(d.info.image_width), int(d.info.image_height));
}

Decoded decode(QByteArrayView jpeg, int maxPixel) {
  Decompressor d;
  if (!readHeader(&d, jpeg, true)) return {};
  const qint64 width = d.info.image_width;
  const qint64 height = d.info.image_height;
  if (width <= 0 || height <= 0 || width * height > ThumbnailDecoder::maxSourcePixels) return {};
  const QSize target = ThumbnailDecoder::boundedSize(QSize(int(width), int(height)), maxPixel);

  QImage::Format format = QImage::Format_RGB32;
  // RGB32 is 0xffRRGGBB in native order.
  J_COLOR_SPACE outSpace = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRA : JCS_EXT_ARGB;
  if (d.info.num_components == 1) {
    format = QImage::Format_Grayscale8;
    outSpace = JCS_GRAYSCALE;
  } else if (d.info.num_components == 4) {
    outSpace = JCS_CMYK;
  }
  JOCTET *icc = nullptr;
  unsigned int iccLength = 0;
  QByteArray profile;
  if (readIcc(&d, &icc, &iccLength) && icc != nullptr) {
    profile = QByteArray(reinterpret_cast<const char *>(icc), qsizetype(iccLength));
    std::free(icc);
  }

  if (!chooseScale(&d, outSpace, target.width(), target.height())) return {};
  QImage image = d.info.scale_denom == 8 ? EighthScaleJpeg::decode(d.info) : QImage();
  if (image.isNull()) image = decodeWithLibjpeg(&d, format);
  if (image.isNull()) return {};
  if (image.size() != target) image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  if (!profile.isEmpty()) image.setColorSpace(QColorSpace::fromIccProfile(profile));
  return Decoded{std::move(image), exifOf(d.info)};
}

}  // namespace vornel::library::ScaledJpeg
