#include "export/image_density.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace vornel::exporting {

namespace {

constexpr char jfifIdentifier[] = "JFIF";  // with its terminating NUL, as in the header

void putBigEndian16(QByteArray &bytes, qsizetype at, quint16 value) {
  qToBigEndian(value, reinterpret_cast<uchar *>(bytes.data() + at));
}

quint32 crc32Of(const char *data, qsizetype size) {
  static const auto table = [] {
    std::array<quint32, 256> entries{};
    for (quint32 n = 0; n < 256; ++n) {
      quint32 c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      entries[n] = c;
    }
    return entries;
  }();
  quint32 crc = 0xFFFFFFFFu;
  for (qsizetype i = 0; i < size; ++i) crc = table[(crc ^ static_cast<uchar>(data[i])) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

QByteArray pngChunk(const char (&type)[5], const QByteArray &data) {
  QByteArray chunk(4, '\0');
  qToBigEndian(static_cast<quint32>(data.size()), reinterpret_cast<uchar *>(chunk.data()));
  chunk.append(type, 4);
  chunk.append(data);
  QByteArray crc(4, '\0');
  qToBigEndian(crc32Of(chunk.constData() + 4, chunk.size() - 4), reinterpret_cast<uchar *>(crc.data()));
  return chunk + crc;
}

}  // namespace

std::optional<QByteArray> withJfifDensity(const QByteArray &jpeg, qint64 dpi) {
  if (jpeg.size() < 4 || static_cast<uchar>(jpeg[0]) != 0xFF || static_cast<uchar>(jpeg[1]) != 0xD8)
    return std::nullopt;
  // JFIF keeps densities in 16 bits.
  const auto density = static_cast<quint16>(std::clamp<qint64>(dpi, 1, 0xFFFF));

  // The JFIF header, when there is one, is the first segment.
  const bool hasJfif = jpeg.size() >= 20 && static_cast<uchar>(jpeg[2]) == 0xFF &&
                       static_cast<uchar>(jpeg[3]) == 0xE0 && jpeg.mid(6, 5) == QByteArray(jfifIdentifier, 5) &&
                       qFromBigEndian<quint16>(jpeg.constData() + 4) >= 16;
  QByteArray result = jpeg;
  if (!hasJfif) {
    QByteArray header =
        QByteArray::fromHex("FFE00010") + QByteArray(jfifIdentifier, 5) + QByteArray::fromHex("010100000000000000");
    result.insert(2, header);
  }
  result[13] = 1;  // units: dots per inch
  putBigEndian16(result, 14, density);
  putBigEndian16(result, 16, density);
  return result;
}

std::optional<QByteArray> withPngDensity(const QByteArray &png, qint64 dpi) {
  static const QByteArray signature = QByteArray::fromHex("89504E470D0A1A0A");
  if (!png.startsWith(signature)) return std::nullopt;
  const auto pixelsPerMetre = static_cast<quint32>(
      std::clamp(std::round(static_cast<double>(std::max<qint64>(dpi, 1)) / 0.0254), 1.0, 2147483647.0));

  QByteArray physData(9, '\0');
  qToBigEndian(pixelsPerMetre, reinterpret_cast<uchar *>(physData.data()));
  qToBigEndian(pixelsPerMetre, reinterpret_cast<uchar *>(physData.data() + 4));
  physData[8] = 1;  // unit: the metre

  QByteArray result = signature;
  qsizetype at = signature.size();
  bool wroteDensity = false;
  while (at + 12 <= png.size()) {
    const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
    const qsizetype chunkSize = 12 + static_cast<qsizetype>(length);
    if (length > 0x7FFFFFFFu || at + chunkSize > png.size()) return std::nullopt;
    const QByteArray type = png.mid(at + 4, 4);
    if (type != "pHYs") result.append(png.constData() + at, chunkSize);
    if (type == "IHDR" && !wroteDensity) {
      result.append(pngChunk("pHYs", physData));
      wroteDensity = true;
    }
    at += chunkSize;
    if (type == "IEND") break;
  }
  if (!wroteDensity) return std::nullopt;
  return result;
}

}  // namespace vornel::exporting
