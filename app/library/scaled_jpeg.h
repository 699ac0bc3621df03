#pragma once

// JPEG streams held in memory, decoded by libjpeg at the smallest DCT scale
// that still covers the size asked for. Reading the whole stream from memory
// keeps libjpeg on its fast entropy decoder, and the scaled inverse DCT skips
// most of the work a full-size decode would do. At 1/8, baseline streams go
// through EighthScaleJpeg, which gives libjpeg's pixels in less time; the
// rest, and any stream it finds damaged, stay with libjpeg. Never throws;
// any thread.

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QSize>

namespace vornel::library::ScaledJpeg {

// Whether the bytes open as a JPEG stream does.
bool looksLikeJpeg(QByteArrayView bytes);

// The stream's size from its header, without decoding it; invalid when
// libjpeg cannot decode the stream (a RAW's lossless data, damage).
QSize size(QByteArrayView jpeg);

struct Decoded {
  // At most max(1, maxPixel) on its long side, never enlarged, as the file
  // stores it (not turned); its colour space from an embedded ICC profile.
  // Null when the stream cannot be decoded.
  QImage image;
  // The TIFF structure of the stream's Exif segment; empty when it has none.
  QByteArray exif;
};

Decoded decode(QByteArrayView jpeg, int maxPixel);

}  // namespace vornel::library::ScaledJpeg
