/*
 * Walks the marker segments from the start of a JPEG, skipping each by its stored length, and
 * stops at the first start-of-scan marker or at the first byte that breaks the pattern.
 */
#include "export/jpeg_scan.h"

#include <QtEndian>

namespace vornel::exporting {

std::optional<qsizetype> jpegScanStart(QByteArrayView jpeg) {
  const auto byteAt = [&](qsizetype at) { return static_cast<uchar>(jpeg[at]); };
  if (jpeg.size() < 4 || byteAt(0) != 0xFF || byteAt(1) != 0xD8) return std::nullopt;
  qsizetype at = 2;
  for (;;) {
    if (at >= jpeg.size() || byteAt(at) != 0xFF) return std::nullopt;
    const qsizetype markerAt = at;
    while (at < jpeg.size() && byteAt(at) == 0xFF) ++at;  // fill bytes may pad a marker
    if (at >= jpeg.size()) return std::nullopt;
    const uchar marker = byteAt(at++);
    if (marker == 0xDA) return markerAt;
    if (marker == 0xD9 || marker == 0x00) return std::nullopt;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // markers without a length
    if (at + 2 > jpeg.size()) return std::nullopt;
    const quint16 length = qFromBigEndian<quint16>(jpeg.data() + at);
    if (length < 2) return std::nullopt;
    // The length counts its own two bytes but not the marker: with `at` on a length field at
    // offset 4, a length of 16 leads to the next marker at 20.
    at += length;
  }
}

}  // namespace vornel::exporting
