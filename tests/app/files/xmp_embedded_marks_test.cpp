/*
 * Checks that a rating and a flag go into a photo's own XMP while its pixels, Exif data, other
 * properties and folder stay as they were. The fixture puts one JPEG with another program's
 * metadata in a temporary folder. Tests mark it through XmpSidecarWriter::write, then look at the
 * result both through the writer's own reader and independently, with exiv2 or on the raw bytes.
 * Some first overwrite the photo with a packet spliced in by the test helpers, so that the bytes
 * to expect are known exactly. Others use files that cannot take marks, where the write has to
 * answer false.
 */
#include "files/xmp_sidecar_writer.h"

#include "files/png_chunks.h"

#include "file_parts.h"
#include "jpeg_fixture.h"
#include "test_files.h"
#include "xmp_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <thread>
#include <utility>
#include <vector>

namespace vornel::bridge {
namespace {

using library::CullFlag;
using library::LibraryPhoto;
using library::PhotoCullState;
using test::readFile;
using test::writeFile;

// Metadata another program put there, which a rating write must keep.
QByteArray withForeignMetadata(const QByteArray &jpeg, bool withXmp = true) {
  // The image is opened from memory, so writeMetadata changes the bytes held by its io object and
  // not the array passed in; the result has to be read back from there.
  auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(jpeg.constData()),
                                         static_cast<long>(jpeg.size()));
  image->readMetadata();
  image->exifData()["Exif.Image.Make"] = "Vornel Test Camera";
  // Callers that splice in a packet of their own pass false, so that the file does not end up with
  // two. The label Red stands for no flag, which lets a test see what a write without a flag does
  // to it.
  if (withXmp) {
    image->xmpData()["Xmp.xmp.CreatorTool"] = "Other";
    image->xmpData()["Xmp.xmp.Label"] = "Red";
  }
  image->writeMetadata();
  // Opening the memory io puts it at its first byte, so the read below takes in the whole image.
  Exiv2::BasicIo &io = image->io();
  io.open();
  const Exiv2::DataBuf bytes = io.read(io.size());
  // QByteArray copies the bytes, which it must: the buffer they come from is freed when the
  // function returns.
  return QByteArray(reinterpret_cast<const char *>(bytes.pData_), bytes.size_);
}

LibraryPhoto photoAt(const QString &path) {
  LibraryPhoto photo;
  photo.url = QUrl::fromLocalFile(path);
  return photo;
}

class XmpEmbeddedMarksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    original = withForeignMetadata(test::makeGradientJpeg(64, 48));
    originalPixels = test::decodeJpegPixels(original);
    // Two empty results would compare equal and prove nothing, so a picture that does not decode
    // ends the test here.
    ASSERT_FALSE(originalPixels.empty());
    writeFile(photoPath(), original);
  }

  QString photoPath() const { return folder.filePath("IMG_0042.JPG"); }
  LibraryPhoto photo() const { return photoAt(photoPath()); }

  // Reads the file from disk on each call, so a test sees what was really stored. release() yields
  // a plain pointer whichever smart pointer exiv2 returns, and the unique_ptr takes over its
  // ownership.
  std::unique_ptr<Exiv2::Image> openStored() const {
    std::unique_ptr<Exiv2::Image> image(
        Exiv2::ImageFactory::open(QFile::encodeName(photoPath()).toStdString()).release());
    image->readMetadata();
    return image;
  }

  // Hidden entries are listed too, so that a temporary file or a sidecar left beside the photo
  // makes the comparison with the one expected name fail.
  QStringList folderEntries() const {
    return QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }

  // GoogleTest builds a new fixture for each test, so no test sees another's files; the folder is
  // deleted along with the fixture.
  QTemporaryDir folder;
  QByteArray original;
  std::vector<std::uint8_t> originalPixels;
};

TEST_F(XmpEmbeddedMarksTest, MarksGoIntoTheFileAndEverythingElseStays) {
  ASSERT_TRUE(XmpSidecarWriter::write(PhotoCullState(3, CullFlag::pick), photo()));

  const auto image = openStored();
  EXPECT_EQ(image->xmpData()["Xmp.xmp.Rating"].toString(), "3");
  // The fixture stored Red here: unlike no flag, a pick takes the place of a colour label.
  EXPECT_EQ(image->xmpData()["Xmp.xmp.Label"].toString(), "Pick");
  EXPECT_EQ(image->xmpData()["Xmp.xmp.CreatorTool"].toString(), "Other");
  EXPECT_EQ(image->exifData()["Exif.Image.Make"].toString(), "Vornel Test Camera");
  EXPECT_EQ(test::decodeJpegPixels(readFile(photoPath())), originalPixels);
  EXPECT_EQ(folderEntries(), QStringList{"IMG_0042.JPG"});
  EXPECT_EQ(XmpSidecarWriter::readCullState(photo()), PhotoCullState(3, CullFlag::pick));
}

TEST_F(XmpEmbeddedMarksTest, RichPacketsKeepEveryPropertyAndOnlyTheMarksChange) {
  struct Case {
    const char *name;
    QByteArray packet;
    // As they stand in the packet after rating 4 and a pick: attributes of
    // the description, property elements.
    QByteArray marks;
    QByteArray markElements;
  };
  const Case cases[] = {
      {"no marks yet", test::richXmpPacket(), "xmp:Rating=\"4\"\n    xmp:Label=\"Pick\"", {}},
      {"marks as attributes",
       test::richXmpPacket(R"(xmp:Rating="1" xmp:Label="Red")"),
       R"(xmp:Rating="4" xmp:Label="Pick")",
       {}},
      {"marks as property elements: their texts change",
       test::richXmpPacket({}, "   <xmp:Rating>2</xmp:Rating>\n   <xmp:Label>Rejected</xmp:Label>\n"),
       {},
       "   <xmp:Rating>4</xmp:Rating>\n   <xmp:Label>Pick</xmp:Label>\n"},
  };
  const QByteArray jpeg = withForeignMetadata(test::makeGradientJpeg(64, 48), false);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(photoPath(), test::jpegWithXmpSegment(jpeg, c.packet));

    ASSERT_TRUE(XmpSidecarWriter::write(PhotoCullState(4, CullFlag::pick), photo()));
    const QByteArray picked = test::xmpPacketOf(readFile(photoPath()));
    test::expectSamePropertiesBesideMarks(c.packet, picked);
    // What the marks add comes out of the padding: the packet keeps its length.
    const qsizetype growth = test::richXmpPacket(c.marks, c.markElements).size() - c.packet.size();
    // Both sizes behind the growth are taken with 2000 spaces. Without marks before, the two
    // attributes and the line break and indent in front add 40 bytes, leaving 1960 spaces; Red to
    // Pick adds one, leaving 1999; Rejected to Pick saves four, so the padding grows to 2004.
    EXPECT_EQ(picked, test::richXmpPacket(c.marks, c.markElements, 2000 - growth));
    EXPECT_EQ(XmpSidecarWriter::readCullState(photo()), PhotoCullState(4, CullFlag::pick));
    EXPECT_EQ(openStored()->exifData()["Exif.Image.Make"].toString(), "Vornel Test Camera");
    EXPECT_EQ(test::decodeJpegPixels(readFile(photoPath())), originalPixels);

    // A change rewrites the marks' values and not one other byte of the
    // packet but its padding.
    ASSERT_TRUE(XmpSidecarWriter::write(PhotoCullState(2, CullFlag::reject), photo()));
    QByteArray expected = picked;
    // A case holds its marks either as attributes or as elements, so two of these four
    // replacements find nothing and change nothing.
    expected.replace(R"(xmp:Rating="4")", R"(xmp:Rating="2")")
        .replace(R"(xmp:Label="Pick")", R"(xmp:Label="Rejected")")
        .replace("<xmp:Rating>4<", "<xmp:Rating>2<")
        .replace("<xmp:Label>Pick<", "<xmp:Label>Rejected<");
    // Rejected is four letters longer than Pick, so the four spaces right before the trailer's
    // line break go.
    expected.remove(expected.indexOf("\n<?xpacket end") - 4, 4);
    EXPECT_EQ(test::xmpPacketOf(readFile(photoPath())), expected);
    EXPECT_EQ(folderEntries(), QStringList{"IMG_0042.JPG"});
  }
}

TEST_F(XmpEmbeddedMarksTest, AnUnreadablePacketIsNeverReplaced) {
  struct Case {
    const char *name;
    QByteArray packet;
  };
  QByteArray notWellFormed = test::richXmpPacket();
  // The closing tag no longer matches its opening one.
  notWellFormed.replace("</dc:subject>", "</dc:subjects>");
  QByteArray repeatedNotWellFormed = test::xmpPacketWithDuplicateProperty();
  // A repeated property alone does not keep marks out of a packet. Dropping the bracket of the
  // closing tag breaks the XML as well, and that is what has to stop the write.
  repeatedNotWellFormed.replace("</photoshop:City>", "</photoshop:City");
  const Case cases[] = {
      {"a property given twice, not well-formed", repeatedNotWellFormed},
      {"not well-formed", notWellFormed},
      {"no RDF", "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">keywords: sea, rocks</x:xmpmeta>"},
  };
  const QByteArray jpeg = withForeignMetadata(test::makeGradientJpeg(64, 48), false);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray bytes = test::jpegWithXmpSegment(jpeg, c.packet);
    writeFile(photoPath(), bytes);
    EXPECT_FALSE(XmpSidecarWriter::write(PhotoCullState(4, CullFlag::pick), photo()));
    EXPECT_EQ(readFile(photoPath()), bytes);
    EXPECT_EQ(folderEntries(), QStringList{"IMG_0042.JPG"});
  }
}

// A packet is found where its file keeps it, however far in: after a
// megabyte of other segments in a JPEG, after the image data in a PNG.
TEST_F(XmpEmbeddedMarksTest, APacketFarIntoTheFileIsFound) {
  const QByteArray packet = test::richXmpPacket(R"(xmp:Rating="4" xmp:Label="Pick")");
  QByteArray segments;
  // A segment's length field has 16 bits, so a megabyte needs many segments: 24 of 60000 bytes
  // each come to about 1.44 million. The length counts its own two bytes, giving 60002, written
  // high byte first as EA 62.
  for (int i = 0; i < 24; ++i) {
    const QByteArray body(60000, char('a' + i));
    segments += QByteArray("\xFF\xE2", 2) + char((body.size() + 2) >> 8) + char((body.size() + 2) & 0xFF) + body;
  }
  const QByteArray withPacket = test::jpegWithXmpSegment(test::makeGradientJpeg(64, 48), packet);
  // The start of image marker has to stay first, so the filler goes between it and the XMP
  // segment.
  const QByteArray farJpeg = withPacket.first(2) + segments + withPacket.sliced(2);
  // The image data is mere filler, since only the marks are read. The five zeros after the iTXt
  // keyword end it, say that the text is not compressed, and leave the language and the translated
  // keyword empty.
  const QByteArray farPng =
      png::signature.toByteArray() + png::chunk("IHDR", QByteArray("\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0", 13)) +
      png::chunk("IDAT", QByteArray(1'500'000, '\x55')) +
      png::chunk("iTXt", "XML:com.adobe.xmp" + QByteArray(5, '\0') + packet) + png::chunk("IEND", {});
  for (const auto &[name, bytes] : {std::pair{"far.jpg", farJpeg}, std::pair{"far.png", farPng}}) {
    SCOPED_TRACE(name);
    // Guards the test itself: with smaller files, the packet would no longer lie far in.
    ASSERT_GT(bytes.size(), 1'100'000);
    writeFile(folder.filePath(name), bytes);
    EXPECT_EQ(XmpSidecarWriter::tryReadCullState(photoAt(folder.filePath(name))), PhotoCullState(4, CullFlag::pick));
  }
}

TEST_F(XmpEmbeddedMarksTest, TheFileKeepsItsModificationTime) {
  // A lambda that returns a value cannot use ASSERT, so a failed stat is only recorded and the
  // comparison goes on.
  const auto modified = [this] {
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(photoPath()).constData(), &info), 0);
    return std::pair(info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
  };
  // utimensat takes the access time first and the modification time second. The uneven nanoseconds
  // would expose a write that restores the time only to the second or microsecond.
  const struct timespec taken[2] = {{1'600'000'000, 0}, {1'500'000'000, 123'456'789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(photoPath()).constData(), taken, 0), 0);

  ASSERT_TRUE(XmpSidecarWriter::write(PhotoCullState(5, CullFlag::pick), photo()));
  EXPECT_EQ(modified(), std::pair(taken[1].tv_sec, taken[1].tv_nsec));
  EXPECT_EQ(XmpSidecarWriter::readCullState(photo()), PhotoCullState(5, CullFlag::pick));
}

TEST_F(XmpEmbeddedMarksTest, NoFlagKeepsTheColourLabel) {
  // Red is no flag, so it stays with the program that set it and still reads back as no flag.
  ASSERT_TRUE(XmpSidecarWriter::write(PhotoCullState(1, CullFlag::none), photo()));
  EXPECT_EQ(openStored()->xmpData()["Xmp.xmp.Label"].toString(), "Red");
  EXPECT_EQ(XmpSidecarWriter::readCullState(photo()), PhotoCullState(1, CullFlag::none));
}

TEST_F(XmpEmbeddedMarksTest, RapidWritesKeepThePixelsAndOneWholeState) {
  // Each write pairs its rating with a matching flag, so a file that mixed two
  // writes would show.
  const auto stateFor = [](int i) { return PhotoCullState(i % 6, i % 2 ? CullFlag::pick : CullFlag::reject); };
  // The writes may overlap and land in any order, yet each one has to succeed.
  std::vector<std::thread> writers;
  for (int i = 0; i < 20; ++i)
    writers.emplace_back([&, i] { EXPECT_TRUE(XmpSidecarWriter::write(stateFor(i), photo())); });
  for (auto &writer : writers) writer.join();

  const PhotoCullState stored = XmpSidecarWriter::readCullState(photo());
  // Six is even, so i % 6 is odd exactly when i is: write 9 stores rating 3 with a pick, write 8
  // rating 2 with a reject. Which write came last is open, so only the pairing can be checked.
  EXPECT_EQ(stored.flag, stored.rating % 2 ? CullFlag::pick : CullFlag::reject);
  EXPECT_EQ(test::decodeJpegPixels(readFile(photoPath())), originalPixels);
  EXPECT_EQ(folderEntries(), QStringList{"IMG_0042.JPG"});

  // One after another the order is fixed, so the last write has to win: 19 gives rating 1 and a
  // pick.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(XmpSidecarWriter::write(stateFor(i), photo()));
  EXPECT_EQ(XmpSidecarWriter::readCullState(photo()), stateFor(19));
  EXPECT_EQ(test::decodeJpegPixels(readFile(photoPath())), originalPixels);
}

TEST_F(XmpEmbeddedMarksTest, FilesExiv2CannotWriteAnswerFalseAndStayAsTheyWere) {
  struct Case {
    const char *name;
    QByteArray bytes;
  };
  // The HEIF bytes contain zeros, so their length is passed explicitly; its 24 equals the 0x18
  // that the box gives as its own size.
  const Case cases[] = {
      {"not an image", QByteArray("just some text")},
      // The start of a HEIF file: an ftyp box with the heic brand.
      {"HEIF", QByteArray("\0\0\0\x18"
                          "ftypheic\0\0\0\0mif1heic",
                          24)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = folder.filePath("photo.heic");
    writeFile(path, c.bytes);
    const LibraryPhoto photo = photoAt(path);
    EXPECT_EQ(XmpSidecarWriter::readCullState(photo), PhotoCullState());
    EXPECT_FALSE(XmpSidecarWriter::write(PhotoCullState(4, CullFlag::pick), photo));
    EXPECT_EQ(readFile(path), c.bytes);
    // With the test's own file gone, anything else the refused write left in the folder shows in
    // the listing.
    QFile::remove(path);
    EXPECT_EQ(folderEntries(), QStringList{"IMG_0042.JPG"});
  }
}

TEST_F(XmpEmbeddedMarksTest, MissingPhotoReadsUnmarkedAndWritesFalse) {
  const LibraryPhoto missing = photoAt(folder.filePath("gone.jpg"));
  EXPECT_EQ(XmpSidecarWriter::readCullState(missing), PhotoCullState());
  // A failed write must not create the photo it was meant to mark either.
  EXPECT_FALSE(XmpSidecarWriter::write(PhotoCullState(2, CullFlag::none), missing));
  EXPECT_FALSE(QFile::exists(folder.filePath("gone.jpg")));
}

}  // namespace
}  // namespace vornel::bridge
