#include "export/image_density.h"

#include <QMap>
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
                       static_cast<uchar>(jpeg[3]) == 0xE0 &&
                       jpeg.mid(6, 5) == QByteArray(jfifIdentifier, 5) &&
                       qFromBigEndian<quint16>(jpeg.constData() + 4) >= 16;
  QByteArray result = jpeg;
  if (!hasJfif) {
    QByteArray header = QByteArray::fromHex("FFE00010") + QByteArray(jfifIdentifier, 5) +
                        QByteArray::fromHex("010100000000000000");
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

namespace {

// Reads and writes a TIFF's integers in the file's own byte order.
struct TiffOrder {
  bool littleEndian;

  template <class T>
  std::optional<T> read(const QByteArray &bytes, qsizetype at) const {
    if (at < 0 || at + qsizetype(sizeof(T)) > bytes.size()) return std::nullopt;
    return littleEndian ? qFromLittleEndian<T>(bytes.constData() + at) : qFromBigEndian<T>(bytes.constData() + at);
  }

  template <class T>
  QByteArray bytesOf(T value) const {
    QByteArray out(sizeof(T), '\0');
    if (littleEndian)
      qToLittleEndian(value, out.data());
    else
      qToBigEndian(value, out.data());
    return out;
  }
};

constexpr quint16 xResolutionTag = 0x011a;
constexpr quint16 yResolutionTag = 0x011b;
constexpr quint16 resolutionUnitTag = 0x0128;

}  // namespace

std::optional<QByteArray> withTiffResolution(const QByteArray &tiff, qint64 dpi) {
  if (tiff.size() < 8) return std::nullopt;
  const QByteArray mark = tiff.left(4);
  if (mark != QByteArray("II*\0", 4) && mark != QByteArray("MM\0*", 4)) return std::nullopt;
  const TiffOrder order{mark[0] == 'I'};
  const auto ifd = order.read<quint32>(tiff, 4);
  if (!ifd) return std::nullopt;
  const auto count = order.read<quint16>(tiff, *ifd);
  if (!count) return std::nullopt;
  const qsizetype entriesAt = qsizetype(*ifd) + 2;
  const auto nextIfd = order.read<quint32>(tiff, entriesAt + 12 * qsizetype(*count));
  if (!nextIfd) return std::nullopt;

  // Every entry but the resolution ones, raw, keyed by tag.
  QMap<quint16, QByteArray> entries;
  for (qsizetype i = 0; i < *count; ++i) {
    const qsizetype at = entriesAt + 12 * i;
    const quint16 tag = *order.read<quint16>(tiff, at);
    if (tag != xResolutionTag && tag != yResolutionTag && tag != resolutionUnitTag) entries.insert(tag, tiff.mid(at, 12));
  }

  QByteArray result = tiff;
  if (result.size() % 2) result.append('\0');  // TIFF offsets are even
  const auto resolution = static_cast<quint32>(std::clamp<qint64>(dpi, 1, 0x7fffffff));
  const auto rationalEntry = [&](quint16 tag, quint32 offset) {
    return order.bytesOf<quint16>(tag) + order.bytesOf<quint16>(5) + order.bytesOf<quint32>(1) +
           order.bytesOf<quint32>(offset);
  };
  const auto rationalAt = static_cast<quint32>(result.size());
  if (qint64(rationalAt) + 16 + 2 + 12 * (entries.size() + 3) + 4 > 0xffffffffLL) return std::nullopt;
  for (int i = 0; i < 2; ++i) result += order.bytesOf<quint32>(resolution) + order.bytesOf<quint32>(1);
  entries.insert(xResolutionTag, rationalEntry(xResolutionTag, rationalAt));
  entries.insert(yResolutionTag, rationalEntry(yResolutionTag, rationalAt + 8));
  entries.insert(resolutionUnitTag, order.bytesOf<quint16>(resolutionUnitTag) + order.bytesOf<quint16>(3) +
                                        order.bytesOf<quint32>(1) + order.bytesOf<quint16>(2) +
                                        QByteArray(2, '\0'));

  const auto newIfdAt = static_cast<quint32>(result.size());
  result += order.bytesOf<quint16>(static_cast<quint16>(entries.size()));
  for (const QByteArray &entry : entries) result += entry;  // QMap keeps them in tag order
  result += order.bytesOf<quint32>(*nextIfd);
  const QByteArray pointer = order.bytesOf<quint32>(newIfdAt);
  result.replace(4, 4, pointer);
  return result;
}

}  // namespace vornel::exporting
