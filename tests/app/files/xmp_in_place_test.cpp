#include "files/xmp_sidecar_writer.h"

#include "files/xmp_packet_compression.h"
#include "file_parts.h"
#include "jpeg_fixture.h"
#include "metadata_rich_photos.h"
#include "test_files.h"
#include "xmp_fixture.h"

#include <QTemporaryDir>
#include <QtEndian>

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vornel::bridge {
namespace {

using library::CullFlag;
using library::LibraryPhoto;
using library::PhotoCullState;
using test::FilePart;
using test::PngXmp;

// Marks in a row: the first adds the label, the second lengthens both, the
// third shortens the label to nothing.
const PhotoCullState firstMarks(3, CullFlag::pick);
const PhotoCullState secondMarks(1, CullFlag::reject);
const PhotoCullState thirdMarks(5, CullFlag::none);

std::set<std::string> xmpKeysOf(const QByteArray &packet) {
  Exiv2::XmpData data;
  EXPECT_EQ(Exiv2::XmpParser::decode(data, packet.toStdString()), 0);
  std::set<std::string> keys;
  for (const Exiv2::Xmpdatum &datum : data) keys.insert(datum.key());
  return keys;
}

// A photo file in a folder of its own, marked through the writer as the
// library marks it.
class MarkedPhoto {
 public:
  MarkedPhoto(const QString &name, const QByteArray &bytes) : path_(folder_.filePath(name)) {
    test::writeFile(path_, bytes);
    photo_.url = QUrl::fromLocalFile(path_);
  }

  MarkWrite mark(const PhotoCullState &cull) const { return XmpSidecarWriter::write(cull, photo_); }
  QByteArray bytes() const { return test::readFile(path_); }
  PhotoCullState stored() const { return XmpSidecarWriter::readCullState(photo_); }
  const LibraryPhoto &photo() const { return photo_; }

 private:
  QTemporaryDir folder_;
  QString path_;
  LibraryPhoto photo_;
};

// The packet after a mark: every property it held before, and the marks.
void expectPacketAfterMarks(const QByteArray &before, const QByteArray &after) {
  if (before.isEmpty()) {
    EXPECT_EQ(xmpKeysOf(after), (std::set<std::string>{"Xmp.xmp.Label", "Xmp.xmp.Rating"}));
  } else {
    test::expectSamePropertiesBesideMarks(before, after);
  }
}

TEST(XmpInPlaceTest, AJpegMarkChangesItsXmpSegmentAndNoOtherByte) {
  struct Case {
    const char *name;
    QByteArray packet;  // none when empty
    bool keepsItsLength;
  };
  const Case cases[] = {
      {"a packet without padding grows", test::richXmpPacket({}, {}, 0), false},
      {"a packet with padding keeps its length", test::richXmpPacket(), true},
      {"without a packet one goes after the Exif segment", {}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray original = test::jpegWithRichMetadata(c.packet);
    const MarkedPhoto photo("IMG_0042.JPG", original);
    for (const PhotoCullState &marks : {firstMarks, secondMarks, thirdMarks}) {
      ASSERT_TRUE(photo.mark(marks));
      const QByteArray marked = photo.bytes();
      const QByteArray packet = test::xmpPacketOf(marked);
      // The Exif and IPTC blocks, the digest, the ICC profile, the extended
      // XMP, the comment and the image data, each byte where it was.
      EXPECT_EQ(test::partsOf(marked), test::partsOf(test::jpegWithRichMetadata(packet)));
      EXPECT_EQ(marked, test::jpegWithRichMetadata(packet));
      expectPacketAfterMarks(c.packet, packet);
      if (c.keepsItsLength) {
        EXPECT_EQ(marked.size(), original.size());
      }
      EXPECT_EQ(photo.stored(), marks);
    }
  }
}

// An older release of a widely used editor gave a property twice in one
// description: well-formed XML that the XMP toolkit refuses.
TEST(XmpInPlaceTest, APacketWithARepeatedPropertyTakesTheMarksInPlace) {
  const QByteArray digest =
      "   <photoshop:LegacyIPTCDigest>5B1E0F2D9C8A7B6E4D3C2B1A09F8E7D6</photoshop:LegacyIPTCDigest>\n";
  struct Case {
    const char *name;
    QByteArray elements;  // among the description's property elements
  };
  const Case cases[] = {
      {"the IPTC digest twice", digest + digest},
      {"an attribute given again as an element", "   <photoshop:City>Täsch</photoshop:City>\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The marks are attributes on a line of their own each, taken from the
    // padding so that the packet keeps its length.
    const auto packetWith = [&](const QByteArray &marks) {
      return test::richXmpPacket(marks, c.elements, 2000 - (marks.isEmpty() ? 0 : 5 + marks.size()));
    };
    Exiv2::XmpData refused;
    ASSERT_NE(Exiv2::XmpParser::decode(refused, packetWith({}).toStdString()), 0);
    const MarkedPhoto photo("DSC_0042.JPG", test::jpegWithRichMetadata(packetWith({})));
    for (const PhotoCullState &marks : {firstMarks, secondMarks, thirdMarks}) {
      ASSERT_TRUE(photo.mark(marks));
      const QByteArray expected = packetWith(QStringLiteral("xmp:Rating=\"%1\"\n    xmp:Label=\"%2\"")
                                                 .arg(marks.rating)
                                                 .arg(rawValue(marks.flag))
                                                 .toUtf8());
      EXPECT_EQ(test::xmpPacketOf(photo.bytes()), expected);
      EXPECT_EQ(photo.bytes(), test::jpegWithRichMetadata(expected));
      EXPECT_EQ(photo.stored(), marks);
    }
  }
}

// A second description that holds a rating of the basic namespace behind a
// namespace name that only reads as that namespace once its reference is
// resolved.
QByteArray withHiddenRating(const QByteArray &packet, const QByteArray &namespaceName) {
  const QByteArray rdf = "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n";
  return QByteArray(packet).insert(packet.indexOf(rdf) + rdf.size(), "  <rdf:Description rdf:about=\"\" xmlns:xap=\"" +
                                                                         namespaceName + "\" xap:Rating=\"5\"/>\n");
}

// Its document type goes after the packet wrapper's head, before the root.
QByteArray withDocumentType(const QByteArray &packet, const QByteArray &doctype) {
  return QByteArray(packet).insert(packet.indexOf("<x:xmpmeta"), doctype + "\n");
}

// Whether the XMP toolkit or the program's own reading checks the edit, a
// packet that is not plain XML takes no marks: XML readers would find two
// ratings in it, or none at all.
TEST(XmpInPlaceTest, APacketThatIsNotPlainXmlIsLeftAsItWas) {
  const QByteArray entity = R"(<!DOCTYPE x:xmpmeta [<!ENTITY basic "http://ns.adobe.com/xap/1.0/">]>)";
  struct Case {
    const char *name;
    QByteArray packet;
  };
  const Case cases[] = {
      {"a character reference in a namespace name",
       withHiddenRating(test::richXmpPacket(), "http://ns.adobe.com/xap/1.0&#x2F;")},
      {"a character reference in a namespace name, a property given twice",
       withHiddenRating(test::xmpPacketWithDuplicateProperty(), "http://ns.adobe.com/xap/1.0&#47;")},
      {"an entity of the document type in a namespace name",
       withDocumentType(withHiddenRating(test::richXmpPacket(), "&basic;"), entity)},
      {"a document type after the root element",
       QByteArray(test::richXmpPacket()).replace("</x:xmpmeta>\n", "</x:xmpmeta>\n<!DOCTYPE x:xmpmeta>\n")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray original = test::jpegWithRichMetadata(c.packet);
    const MarkedPhoto photo("IMG_0042.JPG", original);
    EXPECT_EQ(photo.mark(firstMarks).failure(), MarkWriteFailure::unreadableMetadata);
    EXPECT_EQ(photo.bytes(), original);
  }
}

TEST(XmpInPlaceTest, APngMarkChangesItsXmpChunkAndNoOtherByte) {
  struct Case {
    const char *name;
    PngXmp form;
    QByteArray packet;
    PngXmp written;  // how the marked file holds its packet
  };
  const Case cases[] = {
      {"the standard chunk, without padding", PngXmp::iTXt, test::richXmpPacket({}, {}, 0), PngXmp::iTXt},
      {"the standard chunk, compressed", PngXmp::compressedITXt, test::richXmpPacket(), PngXmp::compressedITXt},
      // Written out plain, it would make the file many times larger.
      {"the standard chunk, compressed, mostly padding", PngXmp::compressedITXt, test::richXmpPacket({}, {}, 100000),
       PngXmp::compressedITXt},
      {"ImageMagick's raw profile becomes the standard chunk in its place, compressed as it was", PngXmp::rawProfile,
       test::richXmpPacket(), PngXmp::compressedITXt},
      {"without a packet one goes after the header", PngXmp::none, {}, PngXmp::iTXt},
  };
  // The most a mark adds to a packet's text.
  const qsizetype marksText =
      QByteArray(R"(xmlns:xmp="http://ns.adobe.com/xap/1.0/" xmp:Rating="1" xmp:Label="Rejected")").size();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray original = test::pngWithRichMetadata(c.packet, c.form);
    const MarkedPhoto photo("Harbour.png", original);
    for (const PhotoCullState &marks : {firstMarks, secondMarks, thirdMarks}) {
      ASSERT_TRUE(photo.mark(marks));
      const QByteArray marked = photo.bytes();
      const QByteArray packet = test::xmpPacketOf(marked);
      // The chunk that held the packet is the one that changes, and the
      // standard chunk takes its place.
      EXPECT_EQ(test::partsBesideXmp(marked), test::partsOf(test::pngWithRichMetadata({}, PngXmp::none)));
      if (c.form == PngXmp::none) {
        EXPECT_EQ(test::partsOf(marked).at(1).kind, "XMP");
      } else {
        EXPECT_EQ(test::partsOf(marked), test::partsOf(test::pngWithRichMetadata(packet, c.written)));
        EXPECT_LT(marked.size() - original.size(), marksText);
      }
      expectPacketAfterMarks(c.packet, packet);
      EXPECT_EQ(photo.stored(), marks);
    }
  }
}

// A packet that unpacks to more than any real one, such as a few hundred
// kilobytes on disk that unpack to hundreds of megabytes, is not unpacked
// whole, nor ever written out plain.
TEST(XmpInPlaceTest, APngWhosePacketUnpacksPastAnyRealOneIsLeftAsItWas) {
  const QByteArray packet = test::richXmpPacket(R"(xmp:Rating="2")", {}, xmp::largestUnpackedPacket);
  for (const PngXmp form : {PngXmp::compressedITXt, PngXmp::rawProfile}) {
    SCOPED_TRACE(int(form));
    const QByteArray original = test::pngWithRichMetadata(packet, form);
    const MarkedPhoto photo("Bomb.png", original);
    EXPECT_EQ(photo.mark(firstMarks).failure(), MarkWriteFailure::unreadableMetadata);
    EXPECT_EQ(photo.bytes(), original);
    // Nor does the metadata library unpack it to read the photo's marks.
    EXPECT_EQ(XmpSidecarWriter::tryReadCullState(photo.photo()), std::nullopt);
  }
}

// The extended header a simple file of that size gets: the XMP flag, and
// the canvas less one in 24 bits each way.
QByteArray extendedHeaderOf(int width, int height) {
  // The type, the data's length (10), the flags, three reserved bytes.
  QByteArray header("VP8X\x0A\0\0\0\x04\0\0\0", 12);
  for (const int side : {width - 1, height - 1})
    for (int i = 0; i < 3; ++i) header += char((side >> (8 * i)) & 0xFF);
  return header;
}

TEST(XmpInPlaceTest, AWebpMarkChangesItsXmpChunkAndNoOtherByte) {
  struct Case {
    const char *name;
    QByteArray original;
    QByteArray packet;                  // the original's
    QList<FilePart> expectedBesideXmp;  // empty: as in the file with the proper chunk
  };
  const QByteArray packet = test::richXmpPacket({}, {}, 0);
  QList<FilePart> flagged = test::partsBesideXmp(test::webpWithRichMetadata({}));
  flagged[0].bytes[8] = char(flagged[0].bytes[8] | 0x04);
  const QByteArray lossy = test::simpleWebp(true, 20, 14);
  const QByteArray lossless = test::simpleWebp(false, 9, 7);
  const Case cases[] = {
      {"a packet without padding", test::webpWithRichMetadata(packet), packet, {}},
      {"ImageMagick's misspelt chunk is replaced by a proper one, flagged",
       test::webpWithRichMetadata(packet, QByteArrayView("XMP\0", 4)),
       packet,
       {}},
      {"without a packet: flagged in the header, a new last chunk", test::webpWithRichMetadata({}), {}, flagged},
      {"a simple lossy file gets an extended header",
       lossy,
       {},
       {{"VP8X", extendedHeaderOf(20, 14)}, test::partsOf(lossy).first()}},
      {"a simple lossless file gets an extended header",
       lossless,
       {},
       {{"VP8X", extendedHeaderOf(9, 7)}, test::partsOf(lossless).first()}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const MarkedPhoto photo("Dunes.webp", c.original);
    for (const PhotoCullState &marks : {firstMarks, secondMarks, thirdMarks}) {
      ASSERT_TRUE(photo.mark(marks));
      const QByteArray marked = photo.bytes();
      const QByteArray markedPacket = test::xmpPacketOf(marked);
      if (c.packet.isEmpty()) {
        EXPECT_EQ(test::partsBesideXmp(marked), c.expectedBesideXmp);
        EXPECT_EQ(test::partsOf(marked).last().kind, "XMP");
      } else {
        EXPECT_EQ(marked, test::webpWithRichMetadata(markedPacket));
      }
      expectPacketAfterMarks(c.packet, markedPacket);
      EXPECT_EQ(photo.stored(), marks);
    }
  }
}

// The JPEG with a multi-picture index right before its XMP segment, as a
// camera writes one that stores a second image after the first.
QByteArray withMultiPictureIndexBeforeXmp(const QByteArray &jpeg) {
  qsizetype at = 2;
  for (const FilePart &part : test::partsOf(jpeg)) {
    if (part.kind == "XMP") break;
    at += part.bytes.size();
  }
  // "MPF", then an empty little-endian TIFF directory.
  return QByteArray(jpeg).insert(at, QByteArray("\xFF\xE2\x00\x14MPF\0II*\0\x08\0\0\0\0\0\0\0\0\0", 22));
}

// Numbers of a multi-picture index, in its byte order.
QByteArray multiPictureNumber(quint32 value, int size, bool littleEndian) {
  QByteArray bytes(4, '\0');
  littleEndian ? qToLittleEndian(value, bytes.data()) : qToBigEndian(value, bytes.data());
  return littleEndian ? bytes.first(size) : bytes.last(size);
}

// Where a multi-picture index's header (the byte order mark after "MPF\0")
// starts in the file.
qsizetype multiPictureHeaderOf(const QByteArray &jpeg) {
  qsizetype at = 2;
  for (const FilePart &part : test::partsOf(jpeg)) {
    if (part.kind == "e2" && part.bytes.sliced(4).startsWith(QByteArrayView("MPF\0", 4))) return at + 8;
    at += part.bytes.size();
  }
  ADD_FAILURE() << "no multi-picture index";
  return 0;
}

// A camera's file of two pictures: the first with a multi-picture index
// after its XMP segment (before its Photoshop segment), then the second. The
// index records each picture's size, and the second's offset from its header.
QByteArray twoPictureJpeg(const QByteArray &first, const QByteArray &second, bool littleEndian) {
  const auto number = [&](quint32 value, int size) { return multiPictureNumber(value, size, littleEndian); };
  constexpr qsizetype segmentLength = 2 + 4 + 82;
  qsizetype at = 2;
  for (const FilePart &part : test::partsOf(first)) {
    if (part.kind == "ed") break;
    at += part.bytes.size();
  }
  const qsizetype firstSize = first.size() + 2 + segmentLength;
  const qsizetype header = at + 8;
  // The version, the number of pictures, the entries (after the directory).
  const QByteArray directory = number(3, 2) + number(0xB000, 2) + number(7, 2) + number(4, 4) + "0100" +
                               number(0xB001, 2) + number(4, 2) + number(1, 4) + number(2, 4) + number(0xB002, 2) +
                               number(7, 2) + number(32, 4) + number(50, 4) + number(0, 4);
  const QByteArray entries = number(0x20030000, 4) + number(quint32(firstSize), 4) + number(0, 4) + number(0, 4) +
                             number(0x00010001, 4) + number(quint32(second.size()), 4) +
                             number(quint32(firstSize - header), 4) + number(0, 4);
  const QByteArray index = QByteArray(littleEndian ? "II*\0" : "MM\0*", 4) + number(8, 4) + directory + entries;
  EXPECT_EQ(index.size(), 82);
  QByteArray segment("\xFF\xE2", 2);
  segment += char(segmentLength >> 8);
  segment += char(segmentLength & 0xFF);
  segment += QByteArray("MPF\0", 4) + index;
  return QByteArray(first).insert(at, segment) + second;
}

TEST(XmpInPlaceTest, AMultiPictureIndexBehindAPacketThatChangesLengthStillFindsEveryPicture) {
  struct Case {
    const char *name;
    QByteArray packet;  // none when empty
    bool littleEndian;
  };
  const Case cases[] = {
      {"a packet without padding, little-endian", test::richXmpPacket({}, {}, 0), true},
      {"a packet without padding, big-endian", test::richXmpPacket({}, {}, 0), false},
      {"a new packet", {}, true},
  };
  const QByteArray preview = test::makeGradientJpeg(24, 16);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray original = twoPictureJpeg(test::jpegWithRichMetadata(c.packet), preview, c.littleEndian);
    const MarkedPhoto photo("PXL_0042.jpg", original);
    for (const PhotoCullState &marks : {firstMarks, secondMarks, thirdMarks}) {
      ASSERT_TRUE(photo.mark(marks));
      const QByteArray marked = photo.bytes();
      ASSERT_TRUE(marked.endsWith(preview));
      const qsizetype firstSize = marked.size() - preview.size();
      const qsizetype header = multiPictureHeaderOf(marked);
      const QByteArray entries = marked.sliced(header + 50, 32);
      const auto number = [&](qsizetype at) {
        return c.littleEndian ? qFromLittleEndian<quint32>(entries.constData() + at)
                              : qFromBigEndian<quint32>(entries.constData() + at);
      };
      EXPECT_EQ(number(4), quint32(firstSize)) << "the first picture's size";
      EXPECT_EQ(number(8), 0u);
      EXPECT_EQ(number(16 + 4), quint32(preview.size()));
      EXPECT_EQ(header + number(16 + 8), firstSize) << "the second picture's offset";
      // Every other byte as a camera would have written the file with this
      // packet.
      EXPECT_EQ(marked, twoPictureJpeg(test::jpegWithRichMetadata(test::xmpPacketOf(marked)), preview, c.littleEndian));
      EXPECT_EQ(photo.stored(), marks);
    }
  }
}

TEST(XmpInPlaceTest, APacketThatCannotGrowWhereItIsIsRefusedUnlessItsPaddingTakesTheMarks) {
  // The largest packet a JPEG segment holds, its room taken up by a
  // description rather than padding, or with enough padding for the marks.
  const auto largest = [](bool padded) {
    const QByteArray packet = test::richXmpPacket({}, {}, padded ? 200 : 0);
    QByteArray filler = "   <dc:source>" + QByteArray(65504 - packet.size() - 27, 'x') + "</dc:source>\n";
    return QByteArray(packet).insert(packet.indexOf("  </rdf:Description>"), filler);
  };
  ASSERT_EQ(largest(false).size(), 65504);
  // As some cameras write it: no packet wrapper, so no padding either.
  const QByteArray rejected = test::richXmpPacket(R"(xmp:Rating="3" xmp:Label="Rejected")");
  const qsizetype rootStart = rejected.indexOf("<x:xmpmeta");
  const QByteArray unwrapped = rejected.sliced(rootStart, rejected.indexOf("</x:xmpmeta>") + 12 - rootStart);
  struct Case {
    const char *name;
    QByteArray file;
    bool stored;
  };
  const Case cases[] = {
      {"the largest packet without padding", test::jpegWithRichMetadata(largest(false)), false},
      {"the largest packet with padding", test::jpegWithRichMetadata(largest(true)), true},
      {"after a multi-picture index, without padding",
       withMultiPictureIndexBeforeXmp(test::jpegWithRichMetadata(test::richXmpPacket({}, {}, 0))), false},
      {"after a multi-picture index, with padding",
       withMultiPictureIndexBeforeXmp(test::jpegWithRichMetadata(test::richXmpPacket())), true},
      {"after a multi-picture index, a packet without padding that would shrink",
       withMultiPictureIndexBeforeXmp(test::jpegWithRichMetadata(unwrapped)), true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const MarkedPhoto photo("Full.jpg", c.file);
    const MarkWrite outcome = photo.mark(firstMarks);
    EXPECT_EQ(outcome.failure(), c.stored ? std::nullopt : std::optional(MarkWriteFailure::metadataTooLarge));
    EXPECT_EQ(photo.bytes().size(), c.file.size());
    if (c.stored) {
      EXPECT_EQ(test::partsBesideXmp(photo.bytes()), test::partsBesideXmp(c.file));
    } else {
      EXPECT_EQ(photo.bytes(), c.file);
    }
    EXPECT_EQ(photo.stored(), c.stored ? firstMarks : PhotoCullState());
  }
}

}  // namespace
}  // namespace vornel::bridge
