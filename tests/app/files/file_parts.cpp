/*
 * Splits JPEG, PNG and WebP files into their parts, so that tests can compare the XMP packet and
 * everything around it separately. The leading bytes decide which function walks the file. Each of
 * these labels XMP parts alike, whatever the format calls them, and the functions for the packet
 * and for the rest filter by that label. Sizes and checksums are checked on the way, so a
 * malformed file fails the test that reads it.
 */
#include "file_parts.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <gtest/gtest.h>

namespace vornel::test {

namespace {

// The length is given because the header includes its closing zero, at which a plain string would
// end: 28 characters and the zero make 29.
const QByteArray jpegXmpHeader("http://ns.adobe.com/xap/1.0/\0", 29);
const QByteArray pngXmpHeader("XML:com.adobe.xmp\0\0\0\0\0", 22);
// Differs from the plain header only in the compression flag behind the keyword's zero. Both are
// 22 bytes long, which xmpPacketOf() relies on.
const QByteArray compressedPngXmpHeader("XML:com.adobe.xmp\0\1\0\0\0", 22);

// The CRC-32 of PNG, worked out bit by bit from the lowest. It covers the type and the data of a
// chunk, but not its length.
quint32 crcOfPngChunk(QByteArrayView typeAndData) {
  quint32 crc = 0xFFFFFFFFu;
  for (const char byte : typeAndData) {
    crc ^= uchar(byte);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (crc & 1 ? 0xEDB88320u : 0u);
  }
  return ~crc;
}

QList<FilePart> jpegParts(const QByteArray &jpeg) {
  QList<FilePart> parts;
  qsizetype at = 2;
  while (at + 4 <= jpeg.size()) {
    const uchar marker = uchar(jpeg[at + 1]);
    // The scan data behind 0xDA is not divided into segments with lengths, so the walk stops there
    // and the rest becomes one part.
    if (uchar(jpeg[at]) != 0xFF || marker == 0xDA) break;
    // The length counts its own two bytes but not the marker's: a length of 16 means a segment of
    // 18 bytes.
    const qsizetype length = qFromBigEndian<quint16>(jpeg.constData() + at + 2);
    if (at + 2 + length > jpeg.size()) break;
    const QByteArray segment = jpeg.mid(at, 2 + length);
    // Exif uses marker 0xE1 too, so the header has to be compared as well.
    const bool xmp = marker == 0xE1 && segment.sliced(4).startsWith(jpegXmpHeader);
    parts.append({xmp ? QByteArray("XMP") : QByteArray::number(marker, 16), segment});
    at += 2 + length;
  }
  EXPECT_TRUE(at + 2 <= jpeg.size() && jpeg.mid(at, 2) == "\xFF\xDA") << "segments end at the start of scan";
  parts.append({"image data", jpeg.sliced(std::min(at, jpeg.size()))});
  return parts;
}

QList<FilePart> pngParts(const QByteArray &png) {
  QList<FilePart> parts;
  qsizetype at = 8;
  while (at + 12 <= png.size()) {
    const qsizetype length = qFromBigEndian<quint32>(png.constData() + at);
    EXPECT_LE(at + 12 + length, png.size()) << "a chunk runs past the end";
    if (at + 12 + length > png.size()) break;
    // The 12 bytes beside the data are 4 of length, 4 of type and 4 of CRC.
    const QByteArray chunk = png.mid(at, 12 + length);
    EXPECT_EQ(crcOfPngChunk(QByteArrayView(chunk).sliced(4, 4 + length)),
              qFromBigEndian<quint32>(chunk.constData() + 8 + length))
        << "the CRC of " << chunk.mid(4, 4).toStdString();
    const bool xmp = chunk.mid(4, 4) == "iTXt" && chunk.sliced(8).startsWith("XML:com.adobe.xmp");
    parts.append({xmp ? QByteArray("XMP") : chunk.mid(4, 4), chunk});
    at += 12 + length;
  }
  EXPECT_EQ(at, png.size());
  return parts;
}

QList<FilePart> webpParts(const QByteArray &webp) {
  // The RIFF size leaves out the first 8 bytes, which hold the tag and the size itself.
  EXPECT_EQ(qFromLittleEndian<quint32>(webp.constData() + 4), quint32(webp.size() - 8)) << "the RIFF size";
  QList<FilePart> parts;
  qsizetype at = 12;
  while (at + 8 <= webp.size()) {
    const qsizetype length = qFromLittleEndian<quint32>(webp.constData() + at + 4);
    // A chunk of odd length is followed by a padding byte that its length does not count: 5 bytes
    // of data take 8 + 5 + 1 = 14.
    const QByteArray chunk = webp.mid(at, 8 + length + (length & 1));
    parts.append({chunk.first(4) == "XMP " ? QByteArray("XMP") : chunk.first(4), chunk});
    at += chunk.size();
  }
  EXPECT_EQ(at, webp.size());
  return parts;
}

}  // namespace

// GoogleTest calls this when a comparison fails, so the message shows a short digest and not the
// whole image data.
void PrintTo(const FilePart &part, std::ostream *out) {
  *out << part.kind.toStdString() << " (" << part.bytes.size() << " bytes, MD5 "
       << QCryptographicHash::hash(part.bytes, QCryptographicHash::Md5).toHex().first(8).toStdString() << ")";
}

QList<FilePart> partsOf(const QByteArray &file) {
  if (file.startsWith("\xFF\xD8")) return jpegParts(file);
  if (file.startsWith("\x89PNG\r\n\x1a\n")) return pngParts(file);
  EXPECT_TRUE(file.startsWith("RIFF") && file.mid(8, 4) == "WEBP");
  return webpParts(file);
}

QList<FilePart> partsBesideXmp(const QByteArray &file) {
  QList<FilePart> parts = partsOf(file);
  parts.removeIf([](const FilePart &part) { return part.kind == "XMP"; });
  return parts;
}

QByteArray xmpPacketOf(const QByteArray &file) {
  QList<FilePart> parts = partsOf(file);
  parts.removeIf([](const FilePart &part) { return part.kind != "XMP"; });
  EXPECT_LE(parts.size(), 1);
  if (parts.isEmpty()) return {};
  const QByteArray &bytes = parts.first().bytes;
  if (file.startsWith("\xFF\xD8")) return bytes.sliced(4 + jpegXmpHeader.size());
  // The stored length is used here, because the part may end in a padding byte that is not in the
  // packet.
  if (file.startsWith("RIFF")) return bytes.sliced(8, qFromLittleEndian<quint32>(bytes.constData() + 4));
  const bool compressed = bytes.sliced(8).startsWith(compressedPngXmpHeader);
  EXPECT_TRUE(compressed || bytes.sliced(8).startsWith(pngXmpHeader)) << "an iTXt without language";
  // Cuts off the length, type and header in front and the CRC behind.
  const QByteArray text = bytes.sliced(8 + pngXmpHeader.size(), bytes.size() - 12 - pngXmpHeader.size());
  if (!compressed) return text;
  // qUncompress takes the stream behind its length, which it only uses as a
  // first guess.
  return qUncompress(QByteArray(4, '\0') + text);
}

}  // namespace vornel::test
