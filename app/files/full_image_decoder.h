#pragma once

// Decoding of HEIC and HEIF photos, which the engine cannot read itself,
// into the pixels it takes instead: the whole image, upright, in sRGB.

#include <QByteArray>
#include <QString>

#include <optional>

namespace vornel::bridge::FullImageDecoder {

struct Decoded {
  qint64 width = 0;
  qint64 height = 0;
  // width × height × 4 bytes, rows from the top without gaps: red, green,
  // blue, alpha; sRGB; alpha straight (not premultiplied), as the engine's
  // own decoded images are.
  QByteArray rgba{};
};

// Larger images are refused rather than allocated: 4 bytes a pixel of this
// many pixels is already a gigabyte.
inline constexpr qint64 defaultMaxPixels = 250'000'000;

// Nothing when the file cannot be read or decoded, or holds more than
// `maxPixels` pixels. Keeps no state; safe on any thread.
std::optional<Decoded> decodeSRGBA8(const QString &path, qint64 maxPixels = defaultMaxPixels);

}  // namespace vornel::bridge::FullImageDecoder
