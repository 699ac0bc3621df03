/*
 * Tests XmpSidecarWriter on real files: which sidecar a RAW photo gets, how marks are read from
 * it, and what a write changes in it or refuses. A typical test writes a sidecar, builds a
 * LibraryPhoto that pairs with it, writes marks and then looks at both the raw bytes and the marks
 * read back. Where the XMP meaning matters, Exiv2 decodes the file as a second reader. Pairing is
 * part of the photo, so a sidecar that has just been created is read through a photo built anew
 * with its name.
 */
#include "files/xmp_sidecar_writer.h"

#include "support/fresh_child.h"
#include "support/test_paths.h"

#include "test_files.h"
#include "xmp_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vornel::bridge {
namespace {

using library::CullFlag;
using library::LibraryPhoto;
using library::PhotoCullState;
using test::readFile;
using test::writeFile;

// A pattern for QString::arg: %1 takes the rating and %2 the label, where an empty label leaves
// the attribute in place with an empty value. The date is fixed in the past, so a write that
// touched it would show in the byte comparisons.
const char existingSidecar[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Other 1.0\">\n"
    " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
    "  <rdf:Description rdf:about=\"\"\n"
    "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
    "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
    "    xmp:CreatorTool=\"Other\"\n"
    "    xmp:Rating=\"%1\"\n"
    "    xmp:Label=\"%2\"\n"
    "    xmp:MetadataDate=\"2020-01-02T03:04:05Z\">\n"
    "   <dc:subject><rdf:Bag><rdf:li>sea</rdf:li></rdf:Bag></dc:subject>\n"
    "  </rdf:Description>\n"
    " </rdf:RDF>\n"
    "</x:xmpmeta>\n";

// Supplies paths, photos and decoding. The tests in it reuse file names freely, since the folder
// is named after the running test.
class XmpSidecarWriterTest : public ::testing::Test {
 protected:
  QString path(const QString &name) const { return QDir(folder).filePath(name); }

  // Leaving out the sidecar's name gives a photo that the folder scan found no sidecar for,
  // whatever the folder holds. No file is created here.
  LibraryPhoto rawPhoto(const QString &name, std::optional<QString> sidecarName = std::nullopt) const {
    LibraryPhoto photo;
    photo.url = QUrl::fromLocalFile(path(name));
    photo.isRaw = true;
    if (sidecarName) photo.pairedSidecarURL = QUrl::fromLocalFile(path(*sidecarName));
    return photo;
  }

  // Decodes with Exiv2 directly, so that a mistake shared by the writer and its own reader would
  // still show. A packet it cannot decode fails the test but lets it go on.
  static Exiv2::XmpData decodeXmp(const QByteArray &packet) {
    Exiv2::XmpData data;
    EXPECT_EQ(Exiv2::XmpParser::decode(data, packet.toStdString()), 0);
    return data;
  }

  // The test's own scratch folder, which a child started afresh finds again.
  const QString folder = QString::fromStdString(
      test::scratch_dir(::testing::UnitTest::GetInstance()->current_test_info()->name()).string());
};

// The last extension alone is replaced, so a.b.NEF becomes a.b.xmp; a name without one simply gets
// .xmp added.
TEST_F(XmpSidecarWriterTest, SidecarIsNamedAfterThePhotoWithoutItsLastExtension) {
  EXPECT_EQ(XmpSidecarWriter::sidecarPath("/p/IMG_0042.CR3"), "/p/IMG_0042.xmp");
  EXPECT_EQ(XmpSidecarWriter::sidecarPath("/p/a.b.NEF"), "/p/a.b.xmp");
  EXPECT_EQ(XmpSidecarWriter::sidecarPath("/p/noextension"), "/p/noextension.xmp");
}

TEST_F(XmpSidecarWriterTest, RawPhotoWithoutPairedSidecarGetsANewPacket) {
  writeFile(path("IMG_0042.CR3"), "raw");
  // This photo stays unpaired throughout the test, even after the write has made its sidecar.
  const LibraryPhoto unpaired = rawPhoto("IMG_0042.CR3");
  EXPECT_EQ(XmpSidecarWriter::readCullState(unpaired), PhotoCullState());

  ASSERT_TRUE(XmpSidecarWriter::write(PhotoCullState(3, CullFlag::reject), unpaired));
  const QString written = QString::fromUtf8(readFile(path("IMG_0042.xmp")));
  const QStringList lines = written.split(QLatin1Char('\n'));
  // The template has eleven lines and no line break at the end; with one, split would give a
  // twelfth, empty entry.
  ASSERT_EQ(lines.size(), 11);
  EXPECT_EQ(lines[5], R"(    xmp:Rating="3")");
  EXPECT_EQ(lines[6], R"(    xmp:Label="Rejected")");
  // The writer takes its own time here, so the date is checked by shape and not by value. The
  // anchors make the pattern cover the whole line, including the four spaces and the bracket that
  // closes the tag.
  EXPECT_TRUE(QRegularExpression(R"re(\A    xmp:MetadataDate="\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d)">\z)re")
                  .match(lines[7])
                  .hasMatch())
      << lines[7].toStdString();
  EXPECT_EQ(lines.last(), "</x:xmpmeta>");

  // Reading follows the folder scan's pairing, not the file system.
  EXPECT_EQ(XmpSidecarWriter::readCullState(unpaired), PhotoCullState());
  EXPECT_EQ(XmpSidecarWriter::readCullState(rawPhoto("IMG_0042.CR3", "IMG_0042.xmp")),
            PhotoCullState(3, CullFlag::reject));
}

TEST_F(XmpSidecarWriterTest, ExistingAttributesChangeInPlaceAndNothingElse) {
  // Another program's file, with a byte-order mark that must survive too.
  const QByteArray bom("\xEF\xBB\xBF");
  // The mark is joined on as bytes, in front of the converted text, so that it can be compared the
  // same way after the write.
  writeFile(path("IMG_1.xmp"), bom + QString::fromLatin1(existingSidecar).arg("5", "Pick").toUtf8());
  const LibraryPhoto photo = rawPhoto("IMG_1.NEF", "IMG_1.xmp");
  EXPECT_EQ(XmpSidecarWriter::readCullState(photo), PhotoCullState(5, CullFlag::pick));

  ASSERT_TRUE(XmpSidecarWriter::write(PhotoCullState(2, CullFlag::none), photo));
  // Taking the pick away empties the label but keeps the attribute. The date of 2020 and the
  // creator tool stay as they were.
  EXPECT_EQ(readFile(path("IMG_1.xmp")), bom + QString::fromLatin1(existingSidecar).arg("2", "").toUtf8());
  EXPECT_EQ(XmpSidecarWriter::readCullState(photo), PhotoCullState(2, CullFlag::none));
}

// The counterpart of the test above: Red is not one of the two flag labels, so a write without a
// flag changes the rating and leaves the label.
TEST_F(XmpSidecarWriterTest, NoFlagKeepsAnotherProgramsColourLabel) {
  writeFile(path("IMG_1.xmp"), QString::fromLatin1(existingSidecar).arg("1", "Red").toUtf8());
  const LibraryPhoto photo = rawPhoto("IMG_1.NEF", "IMG_1.xmp");
  ASSERT_TRUE(XmpSidecarWriter::write(PhotoCullState(4, CullFlag::none), photo));
  EXPECT_EQ(readFile(path("IMG_1.xmp")), QString::fromLatin1(existingSidecar).arg("4", "Red").toUtf8());
}

TEST_F(XmpSidecarWriterTest, MarksInOtherFormsAreRewrittenSoTheReaderFindsThem) {
  struct Case {
    const char *name;
    const char *packet;
  };
  // The three packets differ in what is already there: no marks at all, both marks as elements,
  // and a rating without a label. The writer therefore has to add both, replace both, or do one of
  // each.
  const Case cases[] = {
      {"self-closing description",
       "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
       "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
       "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:CreatorTool=\"Other\"/></rdf:RDF></x:xmpmeta>"},
      {"property elements",
       "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
       "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
       "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"><xmp:CreatorTool>Other</xmp:CreatorTool>"
       "<xmp:Rating>5</xmp:Rating><xmp:Label>Red</xmp:Label></rdf:Description></rdf:RDF></x:xmpmeta>"},
      {"rating attribute only",
       "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
       "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
       "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:CreatorTool=\"Other\" "
       "xmp:Rating=\"1\"/></rdf:RDF></x:xmpmeta>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(path("IMG_2.xmp"), c.packet);
    const LibraryPhoto photo = rawPhoto("IMG_2.ARW", "IMG_2.xmp");
    ASSERT_TRUE(XmpSidecarWriter::write(PhotoCullState(4, CullFlag::pick), photo));
    EXPECT_EQ(XmpSidecarWriter::readCullState(photo), PhotoCullState(4, CullFlag::pick));

    // Not const, because operator[] of XmpData adds a key that is missing.
    Exiv2::XmpData stored = decodeXmp(readFile(path("IMG_2.xmp")));
    EXPECT_EQ(stored["Xmp.xmp.Rating"].toString(), "4");
    EXPECT_EQ(stored["Xmp.xmp.Label"].toString(), "Pick");
    EXPECT_EQ(stored["Xmp.xmp.CreatorTool"].toString(), "Other");
  }
}

TEST_F(XmpSidecarWriterTest, ARichSidecarKeepsEveryPropertyAndOnlyTheMarksChange) {
  // The first argument goes in among the description's attributes and the second among its
  // property elements; here the rating is an element and there is no label.
  const QByteArray packet = test::richXmpPacket({}, "   <xmp:Rating>1</xmp:Rating>\n");
  writeFile(path("DSC_0107.xmp"), packet);
  const LibraryPhoto photo = rawPhoto("DSC_0107.NEF", "DSC_0107.xmp");

  ASSERT_TRUE(XmpSidecarWriter::write(PhotoCullState(3, CullFlag::pick), photo));
  const QByteArray picked = readFile(path("DSC_0107.xmp"));
  test::expectSamePropertiesBesideMarks(packet, picked);
  EXPECT_EQ(XmpSidecarWriter::readCullState(photo), PhotoCullState(3, CullFlag::pick));
  EXPECT_EQ(decodeXmp(picked)["Xmp.xmp.Rating"].toString(), "3");
  EXPECT_EQ(decodeXmp(picked)["Xmp.xmp.Label"].toString(), "Pick");
  // The rating's element holds the new rating, the new label follows the
  // description's attributes, and everything else is where it was.
  QByteArray unmarked = picked;
  // Takes out the added label together with the line break and indentation that came with it. What
  // remains must equal the same fixture built with a rating of 3.
  unmarked.replace("\n    xmp:Label=\"Pick\"", "");
  EXPECT_EQ(unmarked, test::richXmpPacket({}, "   <xmp:Rating>3</xmp:Rating>\n"));
}

// Another program's sidecar, holding the rating in any form the XMP allows:
// it shows as that program wrote it, and a flag given alone, as a key press
// gives it over the rating shown, writes the same rating back and changes
// nothing else.
TEST_F(XmpSidecarWriterTest, EveryFormOfARatingReadsAndAFlagAloneKeepsIt) {
  const QByteArray rdfStart =
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
      " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n";
  const QByteArray rdfEnd = " </rdf:RDF>\n</x:xmpmeta>\n";
  // Stops before the end of the tag, so that a case can add attributes and then close it as
  // self-closing or as a container.
  const QByteArray basic = "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"";
  struct Case {
    const char *name;
    QByteArray packet;
    int rating;
  };
  // In the case with a comment, the comment says 3 and the attribute 2. A reader that took the
  // first match in the text would show 3.
  const Case cases[] = {
      {"a metadata tool's output: property elements, single quotes, a colour label",
       "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
       "<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n"
       "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n\n"
       " <rdf:Description rdf:about=''\n"
       "  xmlns:xmp='http://ns.adobe.com/xap/1.0/'>\n"
       "  <xmp:Label>Red</xmp:Label>\n"
       "  <xmp:Rating>3</xmp:Rating>\n"
       " </rdf:Description>\n"
       "</rdf:RDF>\n"
       "</x:xmpmeta>\n"
       "<?xpacket end='w'?>",
       3},
      {"a double-quoted attribute", rdfStart + basic + " xmp:CreatorTool=\"Other\" xmp:Rating=\"3\"/>\n" + rdfEnd, 3},
      {"a property element",
       rdfStart + basic + ">\n   <xmp:Rating>3</xmp:Rating>\n   <xmp:CreatorTool>Other</xmp:CreatorTool>\n" +
           "  </rdf:Description>\n" + rdfEnd,
       3},
      {"another prefix for the same namespace",
       rdfStart + "  <rdf:Description rdf:about=\"\" xmlns:xap=\"http://ns.adobe.com/xap/1.0/\" xap:Rating=\"3\"" +
           " xap:CreatorTool=\"Other\"/>\n" + rdfEnd,
       3},
      {"a single-quoted attribute", rdfStart + basic + " xmp:Rating='3' xmp:CreatorTool='Other'/>\n" + rdfEnd, 3},
      {"a rating in a comment beside the real one",
       rdfStart + "  <!-- xmp:Rating=\"3\" -->\n" + basic + " xmp:Rating=\"2\"/>\n" + rdfEnd, 2},
      {"keywords, descriptions, a position and a history", test::richXmpPacket(R"(xmp:Rating="3")"), 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(path("DSC_0001.xmp"), c.packet);
    const LibraryPhoto photo = rawPhoto("DSC_0001.NEF", "DSC_0001.xmp");
    // Checks the case itself with Exiv2 before the writer is involved, so a mistake in a packet is
    // not blamed on the reading.
    EXPECT_EQ(decodeXmp(c.packet)["Xmp.xmp.Rating"].toString(), std::to_string(c.rating));
    const PhotoCullState shown = XmpSidecarWriter::readCullState(photo);
    EXPECT_EQ(shown, PhotoCullState(c.rating, CullFlag::none));

    // The rating shown is handed back together with the flag, so a rating misread above would now
    // be stored in the file.
    ASSERT_TRUE(XmpSidecarWriter::write(PhotoCullState(shown.rating, CullFlag::pick), photo));
    const QByteArray picked = readFile(path("DSC_0001.xmp"));
    Exiv2::XmpData stored = decodeXmp(picked);
    EXPECT_EQ(stored["Xmp.xmp.Rating"].toString(), std::to_string(c.rating));
    // The flag is kept in the label, where other programs look for it: it
    // takes the place of a colour label.
    EXPECT_EQ(stored["Xmp.xmp.Label"].toString(), "Pick");
    // Properties are compared and not bytes, because the label may be new or may replace Red.
    // Comments are no properties, hence the separate count after this.
    EXPECT_EQ(test::propertiesBesideMarks(picked), test::propertiesBesideMarks(c.packet));
    EXPECT_EQ(picked.count("<!--"), c.packet.count("<!--"));
    EXPECT_EQ(XmpSidecarWriter::readCullState(photo), PhotoCullState(c.rating, CullFlag::pick));
  }
}

// Each value is read from a sidecar on disk, and one that is not understood counts as no mark
// instead of making the sidecar unreadable.
TEST_F(XmpSidecarWriterTest, RatingAndLabelValuesReadAsNumbersAndFlags) {
  struct Case {
    const char *marks;
    PhotoCullState expected;
  };
  // Whole numbers are held to the range 0 to 5, so 7 gives 5 and -2 gives 0, and a plus sign is
  // accepted. A fraction, an empty text and a number of twenty digits all give 0; the last is not
  // taken down to 5. Labels must match exactly, so a lower-case rejected is no flag.
  const Case cases[] = {
      {R"(xmp:Rating="4" xmp:Label="Pick")", {4, CullFlag::pick}},
      {R"(xmp:Rating="7")", {5, CullFlag::none}},
      {R"(xmp:Rating="-2")", {0, CullFlag::none}},
      {R"(xmp:Rating="+3")", {3, CullFlag::none}},
      {R"(xmp:Rating="3.5")", {0, CullFlag::none}},
      {R"(xmp:Rating="")", {0, CullFlag::none}},
      {R"(xmp:Rating="99999999999999999999")", {0, CullFlag::none}},
      {R"(xmp:Label="Rejected")", {0, CullFlag::reject}},
      {R"(xmp:Label="rejected")", {0, CullFlag::none}},
      {R"(xmp:Label="Red")", {0, CullFlag::none}},
  };
  for (const Case &c : cases) {
    writeFile(path("IMG_5.xmp"), test::richXmpPacket(c.marks));
    EXPECT_EQ(XmpSidecarWriter::readCullState(rawPhoto("IMG_5.RAF", "IMG_5.xmp")), c.expected) << c.marks;
  }
}

// A sidecar the writer refuses is not shown as unmarked: a mark built on
// "unmarked" would be refused all the same, and the reading says why.
TEST_F(XmpSidecarWriterTest, ASidecarTheWriterRefusesReadsAsUnreadable) {
  // The starting packet is a form that other tests here read without trouble, so a refusal comes
  // from the one thing each variant below adds.
  const QByteArray packet = QString::fromLatin1(existingSidecar).arg("4", "Pick").toUtf8();
  QByteArray declared = packet;
  declared.replace("<x:xmpmeta", "<!DOCTYPE x:xmpmeta>\n<x:xmpmeta");
  // The rating is given through an entity, so its value of 4 does not stand in the attribute
  // itself.
  QByteArray entity = packet;
  entity.replace("<x:xmpmeta", "<!DOCTYPE x:xmpmeta [<!ENTITY four \"4\">]>\n<x:xmpmeta");
  entity.replace("xmp:Rating=\"4\"", "xmp:Rating=\"&four;\"");
  // The numeric reference is a slash. An XML parser would see the basic namespace, but its name
  // does not appear in the text as it is usually spelled.
  QByteArray referenceInNamespace = packet;
  referenceInNamespace.replace("xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"",
                               "xmlns:xmp=\"http://ns.adobe.com/xap/1.0&#47;\"");
  const QByteArray cases[] = {declared, entity, referenceInNamespace};
  for (const QByteArray &bytes : cases) {
    // The start of the text is enough to tell the cases apart in part; first() needs at least 120
    // bytes, which these packets exceed.
    SCOPED_TRACE(bytes.first(120).toStdString());
    writeFile(path("IMG_6.xmp"), bytes);
    const LibraryPhoto photo = rawPhoto("IMG_6.DNG", "IMG_6.xmp");
    EXPECT_EQ(XmpSidecarWriter::tryReadCullState(photo), std::nullopt);
    EXPECT_EQ(XmpSidecarWriter::write(PhotoCullState(4, CullFlag::pick), photo).failure(),
              MarkWriteFailure::unreadableMetadata);
    EXPECT_EQ(readFile(path("IMG_6.xmp")), bytes);
  }
}

// The paired name keeps the photo's extension, unlike sidecarPath, which would give IMG_3.xmp. A
// write that worked out the name itself would create that second file, and the last check would
// find it.
TEST_F(XmpSidecarWriterTest, WriteGoesToThePairedSidecar) {
  writeFile(path("IMG_3.CR3"), "raw");
  writeFile(path("IMG_3.CR3.xmp"), QString::fromLatin1(existingSidecar).arg("0", "").toUtf8());
  const LibraryPhoto photo = rawPhoto("IMG_3.CR3", "IMG_3.CR3.xmp");
  ASSERT_TRUE(XmpSidecarWriter::write(PhotoCullState(5, CullFlag::pick), photo));
  EXPECT_EQ(XmpSidecarWriter::readCullState(photo), PhotoCullState(5, CullFlag::pick));
  EXPECT_FALSE(QFile::exists(path("IMG_3.xmp")));
}

// A RAW photo without a sidecar given a rating or a flag alone: the new
// sidecar holds it, and the other mark unset.
TEST_F(XmpSidecarWriterTest, ANewSidecarHoldsTheMarkGivenAndNoOther) {
  // The nullopt in a change is the mark that was not given; in a new sidecar it must read back as
  // unset.
  struct Case {
    const char *name;
    library::CullChange change;
    PhotoCullState after;
  };
  const Case cases[] = {
      {"a flag", {std::nullopt, CullFlag::pick}, {0, CullFlag::pick}},
      {"a rating", {3, std::nullopt}, {3, CullFlag::none}},
  };
  writeFile(path("IMG_4.CR3"), "raw");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without a sidecar, or the second would meet the file that the first one
    // made.
    QFile::remove(path("IMG_4.xmp"));
    ASSERT_TRUE(XmpSidecarWriter::write(c.change, rawPhoto("IMG_4.CR3")));
    // Read through a paired photo, since the unpaired one used for the write would read as
    // unmarked.
    EXPECT_EQ(XmpSidecarWriter::readCullState(rawPhoto("IMG_4.CR3", "IMG_4.xmp")), c.after);
  }
}

TEST_F(XmpSidecarWriterTest, UnusableExistingFileIsLeftAloneAndTheWriteFails) {
  QByteArray notWellFormed = QString::fromLatin1(existingSidecar).arg("1", "").toUtf8();
  // The list is opened as rdf:Bag and closed under another name, so the text still looks like a
  // sidecar but does not parse.
  notWellFormed.replace("</rdf:Bag>", "</rdf:Bags>");
  const QByteArray cases[] = {
      QByteArray("<x:xmpmeta xmp:Rating=\"1\" \xff\xfe/>"),  // not UTF-8
      QByteArray("notes about this photo, not XMP"),
      notWellFormed,
  };
  for (const QByteArray &bytes : cases) {
    writeFile(path("IMG_4.xmp"), bytes);
    // A paired file that cannot be used is an error; it must not be treated like a missing sidecar
    // and replaced by a new packet.
    EXPECT_FALSE(XmpSidecarWriter::write(PhotoCullState(3, CullFlag::pick), rawPhoto("IMG_4.ORF", "IMG_4.xmp")));
    EXPECT_EQ(readFile(path("IMG_4.xmp")), bytes);
  }
}

// A new sidecar is its maker's file: beside another user's RAW photo only a
// user who may write that photo makes one, or its owner could no longer
// write its marks. The writer runs as nobody, in a folder anyone may write.
TEST_F(XmpSidecarWriterTest, ANewSidecarIsMadeOnlyByAUserWhoMayWriteThePhoto) {
  // Giving files to other users and switching to another user both need root.
  if (::geteuid() != 0) GTEST_SKIP() << "another user's photo needs root to make";
  constexpr uid_t nobody = 65534;
  constexpr gid_t nogroup = 65534;
  constexpr uid_t otherOwner = 1;  // daemon
  struct Case {
    const char *name;
    uid_t owner;
    gid_t group;
    mode_t mode;
    // Empty where the write is expected to succeed.
    std::optional<MarkWriteFailure> failure;
  };
  // nobody is the user who writes. In the second case the right comes from the group bits of 0664,
  // and in the third 0644 leaves that group with reading alone. The last photo is read-only even
  // for its owner, yet ownership is enough.
  const Case cases[] = {
      {"the photo's owner", nobody, nogroup, 0644, std::nullopt},
      {"a writer through the group", otherOwner, nogroup, 0664, std::nullopt},
      {"a reader only", otherOwner, nogroup, 0644, MarkWriteFailure::photoNotWritable},
      {"the owner of a read-only original", nobody, nogroup, 0444, std::nullopt},
  };
  // Anyone may create files in the folder, so a refusal has to come from the photo's own
  // permissions.
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
  int i = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh name per case, so no sidecar from an earlier one is in the way.
    const QString name = QStringLiteral("IMG_%1.NEF").arg(++i);
    writeFile(path(name), "raw");
    const QByteArray photoPath = QFile::encodeName(path(name));
    ASSERT_EQ(::chown(photoPath.constData(), c.owner, c.group), 0);
    ASSERT_EQ(::chmod(photoPath.constData(), c.mode), 0);
    const LibraryPhoto photo = rawPhoto(name);
    // The switch of user happens in a child, because a process that has given up root cannot take
    // it back and the next case needs it again.
    const int status = test::fresh_child_status([&] {
      const gid_t groups[] = {nogroup};
      // The order matters: groups, then group, then user. Once the user is no longer root, the
      // groups can no longer be changed. Exit code 100 marks a switch that failed, so it is not
      // mistaken for an outcome of the write.
      if (::setgroups(1, groups) != 0 || ::setresgid(nogroup, nogroup, nogroup) != 0 ||
          ::setresuid(nobody, nobody, nobody) != 0)
        ::_exit(100);
      // The outcome travels back as the exit code: 0 for stored marks, otherwise one more than the
      // failure's number. Adding one keeps a failure numbered 0 apart from success.
      const MarkWrite outcome = XmpSidecarWriter::write(PhotoCullState(3, CullFlag::pick), photo);
      ::_exit(outcome.stored() ? 0 : 1 + int(*outcome.failure()));
    });
    // A child that was ended by a signal has no exit code to compare, so that is ruled out first.
    ASSERT_TRUE(status != -1 && WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.failure ? 1 + int(*c.failure) : 0);
    const QString sidecar = XmpSidecarWriter::sidecarPath(path(name));
    // A refused write must leave no sidecar behind, not even an empty one.
    EXPECT_EQ(QFile::exists(sidecar), !c.failure);
    if (!c.failure)
      EXPECT_EQ(XmpSidecarWriter::readCullState(rawPhoto(name, QFileInfo(sidecar).fileName())),
                PhotoCullState(3, CullFlag::pick));
  }
}

}  // namespace
}  // namespace vornel::bridge
