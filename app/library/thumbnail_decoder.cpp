/*
 * Turns a photo file into an upright thumbnail whose long side stays within the request. The file
 * extension picks the route: Qt's readers with the scaled JPEG decoder, libwebp, libheif, or, for
 * other extensions, an embedded preview and then the caller's fallback. The routes check the
 * source size before decoding and signal failure with a null image, which lets the next source be
 * tried where there is one. Whatever comes out passes through one last step that bounds the size,
 * picks a format fit for drawing and converts to sRGB.
 */
#include "library/thumbnail_decoder.h"

#include "library/scaled_jpeg.h"

#include "files/exiv2_setup.h"
#include "files/full_image_decoder.h"
#include "files/heif_decoding.h"
#include "files/regular_file.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTransform>

#include <exiv2/exiv2.hpp>
#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace vornel::library::ThumbnailDecoder {

namespace {

// A whole file is read only for formats decoded from memory; nothing near
// this size is a photo the library shows.
constexpr qint64 maxFileBytes = qint64{1} << 30;

// The product is taken in 64 bits, so two large int sides cannot overflow it. Sides of zero or
// less are refused as well, which covers an unknown size.
bool tooLarge(qint64 width, qint64 height) { return width <= 0 || height <= 0 || width * height > maxSourcePixels; }

QImage boundedImage(QImage image, int maxPixel) {
  if (image.isNull()) return image;
  const QSize target = boundedSize(image.size(), maxPixel);
  if (target != image.size()) image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return image;
}

// Upright sRGB pixels in a format that draws without conversion.
QImage finished(QImage image, int maxPixel) {
  if (image.isNull()) return image;
  // Scaling comes first, so the conversions below touch only the pixels that remain.
  image = boundedImage(std::move(image), maxPixel);
  const QImage::Format format = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
  if (image.format() != format && image.format() != QImage::Format_Grayscale8) image = image.convertToFormat(format);
  const QColorSpace space = image.colorSpace();
  if (space.isValid() && space != QColorSpace(QColorSpace::SRgb)) {
    // A gray image is widened to RGB only when its color space has to change; otherwise it stays
    // at one byte per pixel.
    if (image.format() == QImage::Format_Grayscale8) image = image.convertToFormat(QImage::Format_RGB32);
    image.convertToColorSpace(QColorSpace::SRgb);
  }
  return image;
}

// Reads at most the size the request needs; JPEGs scale while decoding.
QImage readScaled(QImageReader &reader, int maxPixel) {
  const QSize size = reader.size();
  // The size is checked before the pixels are read; a reader that cannot tell it gives a null
  // image.
  if (!size.isValid() || tooLarge(size.width(), size.height())) return {};
  const QSize target = boundedSize(size, maxPixel);
  // This is the stored size, before any turn. A quarter turn swaps the sides but keeps the long
  // side, so the bound holds either way.
  if (target != size) reader.setScaledSize(target);
  QImage image;
  if (!reader.read(&image)) return {};
  return image;
}

int orientationOf(const Exiv2::ExifData &exif) {
  const auto found = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
  // A missing or empty tag counts as 1, the value for pixels already upright.
  if (found == exif.end() || found->count() == 0) return 1;
  return static_cast<int>(found->toLong());
}

// The orientation in a JPEG's Exif segment (a TIFF structure).
int orientationOf(const QByteArray &exifSegment) {
  if (exifSegment.isEmpty()) return 1;
  try {
    bridge::ensureExiv2();
    Exiv2::ExifData exif;
    Exiv2::ExifParser::decode(exif, reinterpret_cast<const Exiv2::byte *>(exifSegment.constData()),
                              static_cast<uint32_t>(exifSegment.size()));
    return orientationOf(exif);
  } catch (...) {
    // Broken Exif data costs only the turn: the picture is still shown as stored.
    return 1;
  }
}

QImage readJpeg(QByteArrayView jpeg, int maxPixel, bool autoTransform) {
  ScaledJpeg::Decoded decoded = ScaledJpeg::decode(jpeg, maxPixel);
  // With autoTransform off the pixels stay as stored, for callers that turn them by the
  // orientation of the file around the JPEG.
  if (!autoTransform || decoded.image.isNull()) return decoded.image;
  return oriented(decoded.image, orientationOf(decoded.exif));
}

QImage readBytes(const QByteArray &bytes, int maxPixel, bool autoTransform) {
  if (ScaledJpeg::looksLikeJpeg(bytes)) return readJpeg(bytes, maxPixel, autoTransform);
  QBuffer buffer;
  buffer.setData(bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return {};
  QImageReader reader(&buffer);
  reader.setAutoTransform(autoTransform);
  return readScaled(reader, maxPixel);
}

// JPEGs are read whole and decoded from memory; other formats stream
// through Qt's readers.
QImage readFile(const QString &path, int maxPixel) {
  QFile file;
  if (!bridge::openRegularFile(file, path)) return {};
  // The content decides here, so JPEG data under a .png name still takes the JPEG route. Peeking
  // leaves the read position at the start, and both branches then see the whole file.
  if (ScaledJpeg::looksLikeJpeg(file.peek(3))) {
    if (file.size() > maxFileBytes) return {};
    return readJpeg(file.readAll(), maxPixel, true);
  }
  QImageReader reader(&file);
  reader.setAutoTransform(true);
  return readScaled(reader, maxPixel);
}

std::optional<QByteArray> fileBytes(const QString &path) {
  QFile file;
  if (!bridge::openRegularFile(file, path) || file.size() > maxFileBytes) return std::nullopt;
  QByteArray bytes = file.readAll();
  // An empty read counts as a failure, so callers get at least one byte.
  if (bytes.isEmpty()) return std::nullopt;
  return bytes;
}

// Whether a preview of this long side serves a request better than the one
// chosen so far: the smallest that covers it, else the largest.
bool isBetterPreview(int longSide, int chosenLongSide, int maxPixel) {
  // For a request of 256 and long sides of 160, 1024 and 512 in turn, 1024 replaces 160 because it
  // covers the request, then 512 replaces 1024 because it covers it with fewer pixels. Equal sizes
  // keep the earlier choice.
  const int wanted = std::max(1, maxPixel);
  const bool covers = longSide >= wanted;
  const bool chosenCovers = chosenLongSide >= wanted;
  if (covers) return !chosenCovers || longSide < chosenLongSide;
  return !chosenCovers && longSide > chosenLongSide;
}

// The JPEG previews a RAW file built on TIFF (DNG, NEF, ARW, PEF, CR2, ORF)
// keeps in its own directories, as whole streams in one strip or behind a
// JPEG offset, read straight from the file: the smallest whose long side
// covers the request, else the largest, decoded in place as stored (not
// turned). exiv2's preview manager would copy every preview, and build a
// TIFF around each strip, to list them.
std::optional<QImage> directoryPreview(Exiv2::Image &image, int maxPixel) {
  const int type = image.imageType();
  // For other file types the empty result sends decodeEmbedded on to exiv2's preview manager.
  if (type != Exiv2::ImageType::tiff && type != Exiv2::ImageType::cr2 && type != Exiv2::ImageType::orf)
    return std::nullopt;
  const Exiv2::ExifData &exif = image.exifData();
  Exiv2::BasicIo &io = image.io();
  if (io.open() != 0) return std::nullopt;
  // Closes the file on every return below. The chosen bytes may point into the mapping, so they
  // must be decoded before this function ends.
  const Exiv2::IoCloser closer(io);
  const auto *file = reinterpret_cast<const char *>(io.mmap());
  const qint64 fileSize = qint64(io.size());
  if (file == nullptr) return std::nullopt;

  static const char *const groups[] = {"Image",     "Thumbnail", "Image2",    "Image3",    "SubImage1",
                                       "SubImage2", "SubImage3", "SubImage4", "SubImage5", "SubImage6",
                                       "SubImage7", "SubImage8", "SubImage9", "SubThumb1"};
  struct Stored {
    QByteArray jpeg;
    QSize size;
  };
  std::optional<Stored> chosen;
  const auto longSide = [](QSize size) { return std::max(size.width(), size.height()); };
  for (const char *group : groups) {
    const auto single = [&](quint16 tag) -> std::optional<qint64> {
      const auto found = exif.findKey(Exiv2::ExifKey(tag, group));
      // Only a tag with exactly one value counts: a picture cut into several strips has several
      // offsets and is no single stream.
      if (found == exif.end() || found->count() != 1) return std::nullopt;
      return qint64(found->toLong());
    };
    std::optional<qint64> offset = single(0x0201);
    std::optional<qint64> length = single(0x0202);
    const auto compression = single(0x0103);
    const bool jpegStrip = compression == 6 || compression == 7;
    // The strip's place is used only when the offset and length pair is incomplete and the
    // compression marks the strip as JPEG.
    if ((!offset || !length) && jpegStrip) {
      offset = single(0x0111);
      length = single(0x0117);
    }
    // Subtracting the length, instead of adding it to the offset, cannot overflow. In a file of
    // 1000 bytes with a length of 200, offset 800 still fits and 801 is skipped; a length beyond
    // the file makes the right side negative and is skipped too.
    if (!offset || !length || *offset < 0 || *length < 4 || *offset > fileSize - *length) continue;
    // Read in place, while the file stays mapped.
    QByteArray jpeg = QByteArray::fromRawData(file + *offset, qsizetype(*length));
    // The tags alone do not prove a JPEG stream, so the data must open with the start marker.
    if (!jpeg.startsWith("\xFF\xD8")) continue;
    // Tables kept apart from a strip go back in right after its start.
    const auto tables = exif.findKey(Exiv2::ExifKey(0x015b, group));
    if (tables != exif.end() && jpegStrip) {
      QByteArray shared(tables->size(), Qt::Uninitialized);
      tables->copy(reinterpret_cast<Exiv2::byte *>(shared.data()), Exiv2::littleEndian);
      // The tables form a small stream with their own start and end markers. Cutting two bytes
      // from each end leaves the segments: a block of 574 bytes adds 570. The insert makes the
      // array detach from the mapped file, which is not written to.
      if (shared.size() < 4 || !shared.startsWith("\xFF\xD8") || !shared.endsWith("\xFF\xD9")) continue;
      jpeg.insert(2, shared.mid(2, shared.size() - 4));
    }
    // The size is read from the stream itself, not from the directory's tags.
    const QSize size = ScaledJpeg::size(jpeg);
    if (!size.isValid() || tooLarge(size.width(), size.height())) continue;
    if (!chosen || isBetterPreview(longSide(size), longSide(chosen->size), maxPixel))
      chosen = Stored{std::move(jpeg), size};
  }
  if (!chosen) return std::nullopt;
  // No turn here: the caller applies the orientation of the RAW file.
  return readBytes(chosen->jpeg, maxPixel, false);
}

// The smallest embedded preview whose long side covers the request, else the
// largest, upright; null when exiv2 finds none or cannot read the file.
QImage decodeEmbedded(const QString &path, int maxPixel) {
  try {
    QFile file;
    if (!bridge::openRegularFile(file, path)) return {};
    bridge::ensureExiv2();
    // The path is derived from the open file, which is declared first and so outlives the exiv2
    // image.
    const auto image = Exiv2::ImageFactory::open(bridge::openedFilePath(file));
    if (image.get() == nullptr) return {};
    image->readMetadata();
    // The containing file's orientation turns the preview, and any orientation inside the preview
    // is ignored, so it is not turned twice.
    if (auto stored = directoryPreview(*image, maxPixel)) return oriented(*stored, orientationOf(image->exifData()));
    Exiv2::PreviewManager manager(*image);
    const Exiv2::PreviewPropertiesList list = manager.getPreviewProperties();
    // The search below dereferences the result of max_element, which needs at least one entry.
    if (list.empty()) return {};
    const auto longSide = [](const Exiv2::PreviewProperties &p) { return std::max(p.width_, p.height_); };
    const Exiv2::PreviewProperties *chosen = nullptr;
    // With long sides of 160, 1620 and 6000, a request of 1000 takes 1620. A request of 8000 is
    // covered by none, leaves chosen null and falls to the largest, 6000.
    for (const auto &properties : list) {
      if (longSide(properties) < static_cast<quint32>(std::max(1, maxPixel))) continue;
      if (chosen == nullptr || longSide(properties) < longSide(*chosen)) chosen = &properties;
    }
    if (chosen == nullptr)
      chosen = &*std::max_element(list.begin(), list.end(),
                                  [&](const auto &a, const auto &b) { return longSide(a) < longSide(b); });
    if (tooLarge(chosen->width_, chosen->height_)) return {};
    const Exiv2::PreviewImage preview = manager.getPreviewImage(*chosen);
    if (preview.size() == 0) return {};
    // Wraps the preview's bytes without copying them, so preview must stay alive until they are
    // decoded.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(preview.pData()), preview.size());
    return oriented(readBytes(bytes, maxPixel, false), orientationOf(image->exifData()));
  } catch (...) {
    // A file exiv2 throws on gives a null image like one without previews, and decodeAny moves on
    // to its next source.
    return {};
  }
}

int fileOrientation(const QString &path) {
  try {
    QFile file;
    // Every failure here gives 1, so a picture whose metadata cannot be read is shown as stored.
    if (!bridge::openRegularFile(file, path)) return 1;
    bridge::ensureExiv2();
    const auto image = Exiv2::ImageFactory::open(bridge::openedFilePath(file));
    if (image.get() == nullptr) return 1;
    image->readMetadata();
    return orientationOf(image->exifData());
  } catch (...) {
    return 1;
  }
}

std::optional<QByteArray> webpIccProfile(const QByteArray &bytes) {
  const WebPData data{reinterpret_cast<const std::uint8_t *>(bytes.constData()), static_cast<size_t>(bytes.size())};
  WebPDemuxer *demuxer = WebPDemux(&data);
  if (demuxer == nullptr) return std::nullopt;
  std::optional<QByteArray> icc;
  WebPChunkIterator chunk;
  if (WebPDemuxGetChunk(demuxer, "ICCP", 1, &chunk)) {
    // The chunk's bytes belong to the demuxer, so they are copied before the iterator and the
    // demuxer are released.
    icc = QByteArray(reinterpret_cast<const char *>(chunk.chunk.bytes), static_cast<qsizetype>(chunk.chunk.size));
    WebPDemuxReleaseChunkIterator(&chunk);
  }
  WebPDemuxDelete(demuxer);
  return icc;
}

// libwebp scales while decoding, straight into the image's own rows.
QImage decodeWebp(const QString &path, int maxPixel) {
  const auto bytes = fileBytes(path);
  if (!bytes) return {};
  const auto *data = reinterpret_cast<const std::uint8_t *>(bytes->constData());
  const auto size = static_cast<size_t>(bytes->size());
  WebPDecoderConfig config;
  // This reads only the features at the head of the data, so an oversized picture is refused
  // before its pixel buffer is allocated.
  if (!WebPInitDecoderConfig(&config) || WebPGetFeatures(data, size, &config.input) != VP8_STATUS_OK) return {};
  const QSize source(config.input.width, config.input.height);
  if (tooLarge(source.width(), source.height())) return {};
  const QSize target = boundedSize(source, maxPixel);
  if (target != source) {
    config.options.use_scaling = 1;
    config.options.scaled_width = target.width();
    config.options.scaled_height = target.height();
  }
  // Both formats hold four bytes per pixel in the same order, so one libwebp output mode fits
  // either. The opaque one lets the last step choose a format without alpha.
  QImage image(target, config.input.has_alpha ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
  if (image.isNull()) return {};
  config.output.colorspace = MODE_RGBA;
  // libwebp writes into the image's memory, with the stride telling it where each row starts.
  // Freeing the output buffer later leaves external memory alone, so the image keeps its pixels.
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = image.bits();
  config.output.u.RGBA.stride = static_cast<int>(image.bytesPerLine());
  config.output.u.RGBA.size = static_cast<size_t>(image.sizeInBytes());
  const VP8StatusCode status = WebPDecode(data, size, &config);
  WebPFreeDecBuffer(&config.output);
  if (status != VP8_STATUS_OK) return {};
  // The profile is only attached here; the conversion to sRGB happens in finished, after scaling.
  if (const auto icc = webpIccProfile(*bytes)) image.setColorSpace(QColorSpace::fromIccProfile(*icc));
  return oriented(image, fileOrientation(path));
}

using HeifHandle = bridge::Heif::Handle;

QImage decodeHeifHandle(const heif_image_handle *handle) {
  if (tooLarge(heif_image_handle_get_width(handle), heif_image_handle_get_height(handle))) return {};
  const std::optional<bridge::Heif::Rgba8Plane> plane = bridge::Heif::decodeRgba8(handle);
  if (!plane) return {};
  QImage image(plane->width, plane->height, QImage::Format_RGBA8888);
  if (image.isNull()) return {};
  // Rows are copied one at a time because the two strides can differ: a row 100 pixels wide copies
  // 400 bytes, whatever padding follows it.
  for (int y = 0; y < plane->height; ++y)
    std::copy_n(plane->rows + qint64{y} * plane->stride, plane->width * 4, image.scanLine(y));
  const size_t iccSize = heif_image_handle_get_raw_color_profile_size(handle);
  if (iccSize > 0) {
    QByteArray icc(static_cast<qsizetype>(iccSize), Qt::Uninitialized);
    // If the profile cannot be read, the image keeps no color space and finished leaves its colors
    // as they are.
    if (heif_image_handle_get_raw_color_profile(handle, icc.data()).code == heif_error_Ok)
      image.setColorSpace(QColorSpace::fromIccProfile(icc));
  }
  return image;
}

// The image's own thumbnail when it is the one to use, else the primary
// image through the full decoder, which also brings it into sRGB. libheif
// turns both upright.
QImage decodeHeif(const QString &path, int maxPixel, Source source) {
  const std::optional<bridge::Heif::PrimaryImage> file = bridge::Heif::openPrimary(path);
  if (!file) return {};
  const HeifHandle &primary = file->handle;
  const int count = heif_image_handle_get_number_of_thumbnails(primary.get());
  // A negative count would turn into a huge size in the cast, hence the floor of zero.
  std::vector<heif_item_id> ids(static_cast<size_t>(std::max(0, count)));
  if (count > 0) heif_image_handle_get_list_of_thumbnail_IDs(primary.get(), ids.data(), count);
  HeifHandle chosen;
  int chosenLongSide = 0;
  for (const heif_item_id id : ids) {
    heif_image_handle *raw = nullptr;
    // A thumbnail that cannot be opened is passed over; the others and the primary image remain.
    if (heif_image_handle_get_thumbnail(primary.get(), id, &raw).code != heif_error_Ok) continue;
    HeifHandle thumbnail(raw);
    const int longSide =
        std::max(heif_image_handle_get_width(thumbnail.get()), heif_image_handle_get_height(thumbnail.get()));
    if (!chosen || isBetterPreview(longSide, chosenLongSide, maxPixel)) {
      chosen = std::move(thumbnail);
      chosenLongSide = longSide;
    }
  }
  // Under embeddedFirst a thumbnail of any size will do; otherwise it must cover the request. For
  // a request of 512 and a thumbnail of 320, the first uses the thumbnail and the second decodes
  // the primary image.
  const bool useThumbnail = chosen && (source == Source::embeddedFirst || chosenLongSide >= std::max(1, maxPixel));
  if (useThumbnail) return decodeHeifHandle(chosen.get());
  const auto full = bridge::FullImageDecoder::decodeSRGBA8(path, maxSourcePixels);
  if (!full) return {};
  // The view borrows the decoded bytes. An image already small enough comes back from boundedImage
  // still borrowing them, so the copy is what lets the result outlive the buffer.
  const QImage view(reinterpret_cast<const uchar *>(full->rgba.constData()), static_cast<int>(full->width),
                    static_cast<int>(full->height), static_cast<qsizetype>(full->width * 4), QImage::Format_RGBA8888);
  // Scaled here, while the decoded buffer is still alive.
  return boundedImage(view, maxPixel).copy();
}

QImage decodeRawFallback(const QString &path, int maxPixel, const RawFallback &rawFallback) {
  // The caller may pass an empty function, which means there is no fallback; calling it would
  // throw.
  if (!rawFallback) return {};
  const auto jpeg = rawFallback(path, maxPixel);
  if (!jpeg || jpeg->isEmpty()) return {};
  // Unlike an embedded preview, this JPEG is turned by its own Exif orientation.
  return readBytes(*jpeg, maxPixel, true);
}

enum class Kind { readable, webp, heif, raw };

Kind kindOf(const QString &path) {
  // Lower case makes IMG.HEIC and img.heic take the same route.
  const QString ext = QFileInfo(path).suffix().toLower();
  if (ext == u"webp") return Kind::webp;
  if (ext == u"heic" || ext == u"heif" || ext == u"hif") return Kind::heif;
  static const QStringList readable{"jpg", "jpeg", "jpe", "png", "tif", "tiff", "bmp", "gif"};
  if (readable.contains(ext)) return Kind::readable;
  // Any extension not listed, or none at all, is treated as RAW and must yield an embedded preview
  // or a fallback image.
  return Kind::raw;
}

QImage decodeAny(const QString &path, int maxPixel, Source source, const RawFallback &rawFallback) {
  switch (kindOf(path)) {
    case Kind::readable:
      if (source == Source::embeddedFirst) {
        // A missing preview is no failure here: the file itself is decoded next.
        QImage embedded = decodeEmbedded(path, maxPixel);
        if (!embedded.isNull()) return embedded;
      }
      return readFile(path, maxPixel);
    case Kind::webp: return decodeWebp(path, maxPixel);
    case Kind::heif: return decodeHeif(path, maxPixel, source);
    // The source setting has no effect on this route; the embedded preview is tried first either
    // way.
    case Kind::raw: {
      QImage embedded = decodeEmbedded(path, maxPixel);
      if (!embedded.isNull()) return embedded;
      return decodeRawFallback(path, maxPixel, rawFallback);
    }
  }
  return {};
}

}  // namespace

QSize boundedSize(QSize size, int maxPixel) {
  const int limit = std::max(1, maxPixel);
  const int longSide = std::max(size.width(), size.height());
  // Images are never enlarged, and the early return also keeps a size of zero or less away from
  // the division.
  if (longSide <= limit || longSide <= 0) return size;
  const double scale = double(limit) / longSide;
  // A 6000 by 4000 image with a limit of 256 becomes 256 by 171. One of 10000 by 10 would round to
  // a height of 0, which the clamp lifts to 1.
  return QSize(std::clamp(qRound(size.width() * scale), 1, limit), std::clamp(qRound(size.height() * scale), 1, limit));
}

QImage oriented(const QImage &image, int exifOrientation) {
  // Values 5 to 8 swap width and height. For 5, the turn takes the top left corner to the top
  // right and the mirror brings it back, so rows become columns. 1 and unknown values return the
  // image unchanged.
  switch (exifOrientation) {
    case 2: return image.mirrored(true, false);
    case 3: return image.mirrored(true, true);
    case 4: return image.mirrored(false, true);
    case 5: return image.transformed(QTransform().rotate(90)).mirrored(true, false);
    case 6: return image.transformed(QTransform().rotate(90));
    case 7: return image.transformed(QTransform().rotate(90)).mirrored(false, true);
    case 8: return image.transformed(QTransform().rotate(270));
    default: return image;
  }
}

QImage decode(const QString &path, int maxPixel, Source source, const RawFallback &rawFallback) {
  try {
    // A route that has already bounded its image loses nothing here, since a second pass with the
    // same limit keeps the size.
    return finished(decodeAny(path, maxPixel, source, rawFallback), maxPixel);
  } catch (...) {
    // Decoders below are C libraries and Qt; anything thrown is a file we
    // cannot show, never a reason to end the caller's thread.
    return {};
  }
}

}  // namespace vornel::library::ThumbnailDecoder
