#pragma once

// The one routine that turns a photo file into a small upright sRGB image,
// shared by the thumbnail provider and the focus scorer. It never throws and
// keeps no state, so it runs on any thread.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>
#include <optional>

namespace vornel::library::ThumbnailDecoder {

// Which picture of the file to prefer.
enum class Source {
  // The file's embedded thumbnail only when it covers the request (a RAW's
  // preview always): what the views show.
  coveringRequest,
  // The embedded thumbnail whenever the file has one: what focus scores
  // measure, cheaply.
  embeddedFirst,
};

// The engine's JPEG thumbnail of a RAW file in which exiv2 finds no preview;
// nothing when it has none.
using RawFallback = std::function<std::optional<QByteArray>(const QString &path, int maxPixel)>;

// Sources larger than this are refused before anything of their size is
// allocated.
inline constexpr qint64 maxSourcePixels = 250'000'000;

// The long side at most max(1, maxPixel), never enlarged. A null image when
// the file cannot be read or decoded.
QImage decode(const QString &path, int maxPixel, Source source, const RawFallback &rawFallback = {});

// `size` reduced so that its long side is at most max(1, maxPixel).
QSize boundedSize(QSize size, int maxPixel);

// `image` turned upright for an EXIF orientation code (1 to 8; others
// leave it as it is).
QImage oriented(const QImage &image, int exifOrientation);

}  // namespace vornel::library::ThumbnailDecoder
