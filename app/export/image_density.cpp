/*
 * Sets the print density of a JPEG or PNG held in memory and returns a changed copy, with the
 * compressed image data carried over as it is. The JPEG path patches fixed offsets in the JFIF
 * header, adding one if needed; the PNG path rebuilds the file chunk by chunk.
 */
#include "export/image_density.h"

#include "files/png_chunks.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace vornel::exporting {

namespace {

constexpr char jfifIdentifier[] = "JFIF";  // with its terminating NUL, as in the header

void putBigEndian16(QByteArray &bytes, qsizetype at, quint16 value) {
  qToBigEndian(value, reinterpret_cast<uchar *>(bytes.data() + at));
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
    // The length 0x0010 counts itself but not the two marker bytes, so the segment is 18 bytes.
    // Placed right after the two-byte start marker, it puts the units at offset 13 and the
    // densities at 14 and 16, just where an existing header has them.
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
  // PNG counts pixels per metre: 300 dpi / 0.0254 is 11811.02, stored as 11811.
  const auto pixelsPerMetre = static_cast<quint32>(
      std::clamp(std::round(static_cast<double>(std::max<qint64>(dpi, 1)) / 0.0254), 1.0, 2147483647.0));

  QByteArray physData(9, '\0');
  qToBigEndian(pixelsPerMetre, reinterpret_cast<uchar *>(physData.data()));
  qToBigEndian(pixelsPerMetre, reinterpret_cast<uchar *>(physData.data() + 4));
  physData[8] = 1;  // unit: the metre

  const auto chunks = bridge::png::chunksOf(png);
  if (!chunks) return std::nullopt;
  QByteArray result = bridge::png::signature.toByteArray();
  bool wroteDensity = false;
  for (const bridge::png::Chunk &chunk : *chunks) {
    // Old pHYs chunks are dropped, and the new one follows IHDR because PNG wants it ahead of the
    // image data.
    if (chunk.type != "pHYs") result.append(png.sliced(chunk.start, chunk.end - chunk.start));
    if (chunk.type == "IHDR" && !wroteDensity) {
      result.append(bridge::png::chunk("pHYs", physData));
      wroteDensity = true;
    }
  }
  if (!wroteDensity) return std::nullopt;
  return result;
}

}  // namespace vornel::exporting
