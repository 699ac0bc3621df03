/*
 * Splits a PNG into its chunks and frames new ones. The chunks found are views into the caller's
 * bytes, which must outlive them.
 */
#include "files/png_chunks.h"

#include <QtEndian>

#include <array>

namespace vornel::bridge::png {

namespace {

quint32 crc32Of(QByteArrayView bytes) {
  static const auto table = [] {
    std::array<quint32, 256> entries{};
    for (quint32 n = 0; n < 256; ++n) {
      quint32 c = n;
      // The CRC-32 polynomial with its bits reversed, so that bits leave at the low end.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      entries[n] = c;
    }
    return entries;
  }();
  quint32 crc = 0xFFFFFFFFu;
  for (const char byte : bytes) crc = table[(crc ^ static_cast<uchar>(byte)) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

}  // namespace

std::optional<QList<Chunk>> chunksOf(QByteArrayView file) {
  if (!file.startsWith(signature)) return std::nullopt;
  QList<Chunk> chunks;
  qsizetype at = signature.size();
  while (at + 12 <= file.size()) {
    const quint32 length = qFromBigEndian<quint32>(file.data() + at);
    // The 12 bytes are length, type and CRC. The loop's condition keeps the remainder from going
    // negative: with exactly 12 bytes left, only a length of 0 passes.
    if (length > 0x7FFFFFFFu || qsizetype(length) > file.size() - at - 12) return std::nullopt;
    const qsizetype end = at + 12 + qsizetype(length);
    chunks.append({file.sliced(at + 4, 4), file.sliced(at + 8, length), at, end});
    at = end;
    if (chunks.last().type == "IEND") break;
  }
  return chunks;
}

QByteArray chunk(QByteArrayView type, QByteArrayView data) {
  QByteArray bytes(4, '\0');
  qToBigEndian(static_cast<quint32>(data.size()), bytes.data());
  bytes.append(type);
  bytes.append(data);
  QByteArray crc(4, '\0');
  // Skips the length field, which the CRC does not cover.
  qToBigEndian(crc32Of(QByteArrayView(bytes).sliced(4)), crc.data());
  return bytes + crc;
}

}  // namespace vornel::bridge::png
