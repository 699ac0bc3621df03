/*
 * Builds JPEG, PNG and WebP files byte by byte around images from the shared fixtures. Small
 * helpers frame one segment, resource or chunk each with its length, byte order and padding, and
 * the public functions join these into a file. A JPEG or PNG is cut after its leading parts and
 * the extra metadata put in between; a WebP loses its RIFF header and gets a new one once its
 * chunks are complete, since that header holds their total size. Literals with embedded zero bytes
 * are given explicit lengths, because a plain C string would end at the first zero.
 */
#include "metadata_rich_photos.h"

#include "files/png_chunks.h"
#include "support/image_fixtures.h"

#include <QCryptographicHash>
#include <QList>
#include <QtEndian>

#include <gtest/gtest.h>

namespace vornel::test {

namespace {

QByteArray bytesOf(const Bytes &bytes) {
  return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

// Samples are interleaved row by row, and a fourth channel is opaque alpha. Pixel (2, 1) has 80 +
// 25 + 70 = 175 in channel 1; larger sums wrap at 256.
Bytes gradientSamples(int width, int height, int channels) {
  Bytes samples;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c)
        samples.push_back(std::uint8_t(c == 3 ? 255 : (x * 40 + y * 25 + c * 70) & 0xFF));
  return samples;
}

// Made once: the profile's header is stamped with the time it was made, and
// a test compares files made at different times.
const Bytes &iccProfile() {
  static const Bytes profile = gray_gamma_profile(2.2);
  return profile;
}

// Keeps only the low 16 bits, so a length above 65535 would wrap.
QByteArray bigEndian16(qsizetype value) {
  QByteArray bytes(2, '\0');
  qToBigEndian(quint16(value), bytes.data());
  return bytes;
}

QByteArray bigEndian32(qsizetype value) {
  QByteArray bytes(4, '\0');
  qToBigEndian(quint32(value), bytes.data());
  return bytes;
}

// The length field counts its own two bytes but not the marker: a body of 23 bytes is written with
// length 25. The body can thus have at most 65533 bytes.
QByteArray jpegSegment(uchar marker, const QByteArray &body) {
  return QByteArray("\xFF", 1) + char(marker) + bigEndian16(2 + body.size()) + body;
}

// A data set of record 2: five bytes of header, then the value, so "154444" makes 11 bytes.
QByteArray iptcDataSet(int dataSet, const QByteArray &value) {
  return QByteArray("\x1C\x02", 2) + char(dataSet) + bigEndian16(value.size()) + value;
}

QByteArray photoshopResource(int id, const QByteArray &data) {
  // An empty name, padded to an even length; the data is padded likewise.
  QByteArray resource = "8BIM" + bigEndian16(id) + QByteArray(2, '\0') + bigEndian32(data.size()) + data;
  // The padding byte is not counted in the size written above.
  if (data.size() % 2) resource += '\0';
  return resource;
}

QByteArray photoshopSegment() {
  const QByteArray iptc = iptcDataSet(0, QByteArray("\0\x04", 2)) + iptcDataSet(60, "154444") +
                          iptcDataSet(63, "154444") + iptcDataSet(120, "North ridge at first light");
  // The digest covers exactly the bytes stored in the IPTC resource, so any change to the data
  // sets above must come before it.
  const QByteArray digest = QCryptographicHash::hash(iptc, QCryptographicHash::Md5);
  const QByteArray resolution = QByteArray::fromHex("012C000000010001012C000000010001");
  return jpegSegment(0xED, QByteArray("Photoshop 3.0\0", 14) + photoshopResource(0x0404, iptc) +
                               photoshopResource(0x0425, digest) + photoshopResource(0x03ED, resolution));
}

QByteArray extendedXmpSegment() {
  // The whole extended packet fits in one segment, so the total length written is this part's own
  // and its offset is 0.
  const QByteArray part = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><!-- the rest of a large packet --></x:xmpmeta>";
  return jpegSegment(0xE1, QByteArray("http://ns.adobe.com/xmp/extension/\0", 35) + "2B2E8AF1C3A84D3F9F5E1D7C6B4A3928" +
                               bigEndian32(part.size()) + bigEndian32(0) + part);
}

// The JPEG's segments before the first one that is neither JFIF nor Exif,
// and the rest.
std::pair<QByteArray, QByteArray> splitAfterLeadingSegments(const QByteArray &jpeg) {
  // Skips the two-byte start of image marker.
  qsizetype at = 2;
  for (;;) {
    const uchar marker = uchar(jpeg[at + 1]);
    const qsizetype length = qFromBigEndian<quint16>(jpeg.constData() + at + 2);
    // Marker 0xE1 carries both Exif and XMP, so the start of the body decides. The loop has no
    // other end, so the JPEG must hold a segment of another kind.
    if (marker != 0xE0 && !(marker == 0xE1 && jpeg.mid(at + 4, 4) == "Exif")) break;
    // The length leaves out the two marker bytes: a JFIF segment of length 16 at offset 2 puts the
    // next one at 20.
    at += 2 + length;
  }
  return {jpeg.first(at), jpeg.sliced(at)};
}

QByteArray pngText(const char *keyword, const QByteArray &text) {
  return bridge::png::chunk("tEXt", keyword + QByteArray(1, '\0') + text);
}

// ImageMagick's form of a profile in a text chunk: its name, its length and
// its bytes in hex, 36 to a line.
QByteArray rawProfile(const char *name, const QByteArray &bytes) {
  // The length is the decimal count of the raw bytes, not of the hex digits, right-aligned in
  // eight columns.
  QByteArray text = QByteArray("\n") + name + "\n" + QByteArray::number(bytes.size()).rightJustified(8, ' ') + "\n";
  for (qsizetype at = 0; at < bytes.size(); at += 36) text += bytes.mid(at, 36).toHex() + "\n";
  return text;
}

QByteArray riffFile(const QByteArray &chunks) {
  QByteArray size(4, '\0');
  // The RIFF size counts "WEBP" and the chunks but not the eight bytes before them.
  qToLittleEndian(quint32(4 + chunks.size()), size.data());
  return "RIFF" + size + "WEBP" + chunks;
}

QByteArray riffChunk(QByteArrayView type, const QByteArray &data) {
  QByteArray size(4, '\0');
  // The size leaves out the zero byte that pads odd data: 17 bytes are stored as size 17 but take
  // 8 + 17 + 1 = 26 in the file.
  qToLittleEndian(quint32(data.size()), size.data());
  return type.toByteArray() + size + data + (data.size() % 2 ? QByteArray(1, '\0') : QByteArray());
}

}  // namespace

QByteArray jpegWithRichMetadata(const QByteArray &packet) {
  JpegFixture fixture;
  fixture.width = 16;
  fixture.height = 12;
  fixture.samples = gradientSamples(16, 12, 3);
  fixture.icc = iccProfile();
  fixture.exif = exif_with_orientation(6);
  const auto [leading, rest] = splitAfterLeadingSegments(bytesOf(make_jpeg(fixture)));
  // The 29-byte signature and the length field leave room for a packet of at most 65504 bytes.
  const QByteArray xmp =
      packet.isEmpty() ? QByteArray() : jpegSegment(0xE1, QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) + packet);
  // JFIF and Exif stay at the front, where readers expect them, and the added segments come before
  // the image data.
  return leading + xmp + photoshopSegment() + extendedXmpSegment() + jpegSegment(0xFE, "Shot on the north ridge") +
         rest;
}

QByteArray pngWithRichMetadata(const QByteArray &packet, PngXmp form) {
  // Grey, for the grey profile.
  PngFixture fixture;
  fixture.width = 16;
  fixture.height = 12;
  fixture.color_type = 0;
  fixture.samples = gradientSamples(16, 12, 1);
  fixture.icc = iccProfile();
  fixture.exif = exif_with_orientation(6);
  const QByteArray png = bytesOf(make_png(fixture));
  // The 8-byte signature and the IHDR chunk: 13 bytes of data with 12 of length, type and CRC.
  // IHDR must remain the first chunk.
  const qsizetype afterHeader = 8 + 25;
  QByteArray extra = pngText("Raw profile type iptc", rawProfile("iptc", iptcDataSet(60, "154444"))) +
                     pngText("Raw profile type exif",
                             rawProfile("exif", QByteArray("Exif\0\0", 6) + bytesOf(exif_with_orientation(3)))) +
                     pngText("Comment", "Shot on the north ridge");
  if (form == PngXmp::iTXt) extra += bridge::png::chunk("iTXt", QByteArray("XML:com.adobe.xmp\0\0\0\0\0", 22) + packet);
  // The bytes after the keyword's terminator are the compression flag (1 here, 0 above), the
  // method, and an empty language and translated keyword. qCompress puts a four-byte length before
  // the zlib stream, which PNG does not have, so it is cut off.
  if (form == PngXmp::compressedITXt)
    extra += bridge::png::chunk("iTXt", QByteArray("XML:com.adobe.xmp\0\1\0\0\0", 22) + qCompress(packet, 9).sliced(4));
  if (form == PngXmp::rawProfile)
    extra += bridge::png::chunk(
        "zTXt", QByteArray("Raw profile type xmp\0\0", 22) + qCompress(rawProfile("xmp", packet)).sliced(4));
  return png.first(afterHeader) + extra + png.sliced(afterHeader);
}

QByteArray webpWithRichMetadata(const QByteArray &packet, QByteArrayView xmpType) {
  const Bytes exif = exif_with_orientation(6);
  const QByteArray webp = bytesOf(make_webp(16, 12, gradientSamples(16, 12, 4), iccProfile(), exif));
  // make_webp writes its Exif chunk last: it gets bytes after its directory.
  const QByteArray exifChunk = riffChunk("EXIF", bytesOf(exif));
  QByteArray chunks = webp.sliced(12);
  // The chop below goes by length alone, so this checks that it takes off the Exif chunk and
  // nothing else.
  EXPECT_TRUE(chunks.endsWith(exifChunk));
  chunks.chop(exifChunk.size());
  chunks += riffChunk("EXIF", bytesOf(exif) + QByteArray("\0\0\0\0 slack", 10));
  if (!packet.isEmpty()) chunks += riffChunk(xmpType, packet);
  // Byte 8 is the first data byte of the leading VP8X chunk, its flags, and 0x04 is the XMP bit.
  // With another chunk type the bit is left as it was.
  if (!packet.isEmpty() && xmpType == "XMP ") chunks[8] = char(chunks[8] | 0x04);
  chunks += riffChunk("ZZZZ", "another program's");
  return riffFile(chunks);
}

QByteArray simpleWebp(bool lossy, int width, int height) {
  return bytesOf(lossy ? make_lossy_webp(width, height, gradientSamples(width, height, 3))
                       : make_webp(width, height, gradientSamples(width, height, 4), std::nullopt, std::nullopt));
}

}  // namespace vornel::test
