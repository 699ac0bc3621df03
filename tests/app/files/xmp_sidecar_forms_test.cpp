/*
 * Runs sidecars in the styles of several photo programs through reading and writing.
 * sidecarForms() is the shared table: it gives the packet, the rating exactly as spelled there,
 * and the marks it must read as. The fixture's tests put such packets in a temporary folder and go
 * through XmpSidecarWriter, covering concurrent reads, single marks and an outsized file. The test
 * of damaged forms works on the bytes in memory with packetMarks and packetWithMarks.
 */
#include "files/xmp_sidecar_writer.h"

#include "files/xmp_metadata.h"
#include "darktable_sidecar.h"
#include "files/xmp_packet_reading.h"
#include "test_files.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>
#include <vector>

namespace vornel::bridge {
namespace {

using library::CullFlag;
using library::LibraryPhoto;
using library::PhotoCullState;
using test::darktableSidecar;
using test::readFile;
using test::writeFile;

// Kept as a QByteArray so that the literal pieces around it in wrapped() join into one.
const QByteArray rdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";

// The descriptions bring their own indentation and final line break. The toolkit name goes into an
// attribute without escaping, so it must not contain a double quote or markup.
QByteArray wrapped(const QByteArray &descriptions, const QByteArray &toolkit = "XMP Core 5.5.0") {
  return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"" +
         toolkit + "\">\n <rdf:RDF xmlns:rdf=\"" + rdf + "\">\n" + descriptions +
         " </rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>\n";
}

// One packet and what must be true of it. The tests index the list, and the position of a form
// also numbers its photo and sidecar file.
struct SidecarForm {
  const char *name;
  QByteArray packet;
  // The rating property as the file holds it: a flag leaves it byte for byte.
  QByteArray ratingAsWritten;
  // What reading yields, which can be less than the text holds: the label Red gives no flag, and a
  // rating of -1 reads as no rating and no flag.
  PhotoCullState marks;
};

// Sidecars as photo programs write them: attributes and elements, one
// description or several, the basic namespace under other prefixes (some
// also bound elsewhere to other namespaces), and ratings as real numbers.
QList<SidecarForm> sidecarForms() {
  // Two forms use ns0 in opposite ways. In the one it is the basic namespace and its 5 counts, in
  // the last it belongs to another and the 4 under xmp counts. A binding carried over from the
  // first to the last would yield 1 there, which is why both are in the list.
  return {
      {"darktable", darktableSidecar("3", 12), "xmp:Rating=\"3\"", PhotoCullState(3, CullFlag::none)},
      {"digiKam: tags, its own and other programs' ratings",
       wrapped("  <rdf:Description rdf:about=\"\"\n"
               "    xmlns:digiKam=\"http://www.digikam.org/ns/1.0/\"\n"
               "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
               "    xmlns:MicrosoftPhoto=\"http://ns.microsoft.com/photo/1.0/\"\n"
               "    xmlns:acdsee=\"http://ns.acdsee.com/iptc/1.0/\"\n"
               "   xmp:Rating=\"4\"\n"
               "   MicrosoftPhoto:Rating=\"75\"\n"
               "   acdsee:categories=\"&lt;Categories&gt;&lt;/Categories&gt;\">\n"
               "   <digiKam:TagsList>\n    <rdf:Seq>\n     <rdf:li>Places/Alps</rdf:li>\n"
               "    </rdf:Seq>\n   </digiKam:TagsList>\n"
               "   <MicrosoftPhoto:LastKeywordXMP>\n    <rdf:Bag>\n     <rdf:li>Places/Alps</rdf:li>\n"
               "    </rdf:Bag>\n   </MicrosoftPhoto:LastKeywordXMP>\n"
               "  </rdf:Description>\n",
               "XMP Core 4.4.0-Exiv2"),
       "xmp:Rating=\"4\"", PhotoCullState(4, CullFlag::none)},
      {"exiftool: one description per namespace, property elements",
       "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
       "<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Image::ExifTool 12.57'>\n"
       "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n\n"
       " <rdf:Description rdf:about=''\n  xmlns:dc='http://purl.org/dc/elements/1.1/'>\n"
       "  <dc:subject>\n   <rdf:Bag>\n    <rdf:li>sea</rdf:li>\n   </rdf:Bag>\n  </dc:subject>\n"
       " </rdf:Description>\n\n"
       " <rdf:Description rdf:about=''\n  xmlns:xmp='http://ns.adobe.com/xap/1.0/'>\n"
       "  <xmp:Label>Pick</xmp:Label>\n  <xmp:Rating>2</xmp:Rating>\n"
       " </rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>",
       "<xmp:Rating>2</xmp:Rating>", PhotoCullState(2, CullFlag::pick)},
      {"ns0: bound to the basic namespace, xmp: to another",
       wrapped("  <rdf:Description rdf:about=\"\" xmlns:ns0=\"http://ns.adobe.com/xap/1.0/\"\n"
               "    xmlns:xmp=\"http://example.com/not-basic/\" ns0:Rating=\"5\" xmp:Rating=\"1\"/>\n"),
       "ns0:Rating=\"5\"", PhotoCullState(5, CullFlag::none)},
      {"old xap: rating and label in two descriptions",
       wrapped("  <rdf:Description rdf:about=\"\" xmlns:xap=\"http://ns.adobe.com/xap/1.0/\" xap:Rating=\"3\"/>\n"
               "  <rdf:Description rdf:about=\"\" xmlns:xap=\"http://ns.adobe.com/xap/1.0/\">\n"
               "   <xap:Label>Red</xap:Label>\n  </rdf:Description>\n"),
       "xap:Rating=\"3\"", PhotoCullState(3, CullFlag::none)},
      {"the default namespace",
       wrapped("  <rdf:Description rdf:about=\"\">\n"
               "   <Rating xmlns=\"http://ns.adobe.com/xap/1.0/\">1</Rating>\n  </rdf:Description>\n"),
       "<Rating xmlns=\"http://ns.adobe.com/xap/1.0/\">1</Rating>", PhotoCullState(1, CullFlag::none)},
      {"a whole real number",
       wrapped("  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
               "    xmp:Rating=\"2.0\" xmp:Label=\"Rejected\"/>\n"),
       "xmp:Rating=\"2.0\"", PhotoCullState(2, CullFlag::reject)},
      {"a reject as a rating of -1",
       wrapped("  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
               "   <xmp:Rating>-1</xmp:Rating>\n  </rdf:Description>\n"),
       "<xmp:Rating>-1</xmp:Rating>", PhotoCullState()},
      {"a prefix another sidecar binds to the basic namespace",
       wrapped("  <rdf:Description rdf:about=\"\" xmlns:ns0=\"http://example.com/mine/\"\n"
               "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" ns0:Rating=\"1\" xmp:Rating=\"4\"/>\n"),
       "xmp:Rating=\"4\"", PhotoCullState(4, CullFlag::none)},
  };
}

class XmpSidecarFormsTest : public ::testing::Test {
 protected:
  // Builds the description of a photo and creates no file. The sidecar is paired whether or not it
  // exists yet, so a test has to write IMG_i.xmp before it reads.
  LibraryPhoto rawPhoto(int i) const {
    const QString name = QStringLiteral("IMG_%1").arg(i);
    LibraryPhoto photo;
    photo.id = folder.filePath(name + QStringLiteral(".NEF"));
    photo.url = QUrl::fromLocalFile(photo.id);
    photo.filename = name + QStringLiteral(".NEF");
    photo.isRaw = true;
    photo.pairedSidecarURL = QUrl::fromLocalFile(folder.filePath(name + QStringLiteral(".xmp")));
    return photo;
  }

  QTemporaryDir folder;
};

// Read in any order on any thread, every sidecar reads as written: what one
// binds changes nothing of another's reading.
TEST_F(XmpSidecarFormsTest, EverySidecarReadsAsWrittenWhateverWasReadBeforeItOnAnyThread) {
  const QList<SidecarForm> forms = sidecarForms();
  // The files are all in place before the first thread starts; from then on the threads only read.
  for (qsizetype i = 0; i < forms.size(); ++i)
    writeFile(rawPhoto(int(i)).pairedSidecarURL->toLocalFile(), forms[i].packet);
  constexpr int threads = 8;
  constexpr int readsEach = 125;
  std::atomic<int> wrong{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < threads; ++t) {
    // t is captured by value, since the loop changes it while the threads run. The rest is
    // captured by reference and outlives them because of the join below.
    readers.emplace_back([&, t] {
      // Each thread gets its own seed, 1 for the first and 7920 for the second, so the orders
      // differ between threads but repeat from run to run.
      std::mt19937 order(unsigned(t) * 7919u + 1);
      std::uniform_int_distribution<qsizetype> pick(0, forms.size() - 1);
      for (int r = 0; r < readsEach; ++r) {
        const qsizetype i = pick(order);
        // A reading that fails gives nullopt, which is unequal to the marks and so counts as wrong
        // too. The counter is atomic because eight threads may raise it at once.
        if (XmpSidecarWriter::tryReadCullState(rawPhoto(int(i))) != forms[i].marks) ++wrong;
      }
    });
  }
  // Joining comes before the count is looked at, and before the vector goes: destroying a thread
  // that is still joinable ends the program.
  for (std::thread &reader : readers) reader.join();
  EXPECT_EQ(wrong.load(), 0) << "of " << threads * readsEach << " reads";
}

// A flag rewrites the label alone: the rating stays as the file holds it,
// byte for byte; a rating then rewrites the rating, and the label stays.
TEST_F(XmpSidecarFormsTest, AMarkChangesOnlyWhatItMarks) {
  const QList<SidecarForm> forms = sidecarForms();
  for (qsizetype i = 0; i < forms.size(); ++i) {
    const SidecarForm &form = forms[i];
    SCOPED_TRACE(form.name);
    const LibraryPhoto photo = rawPhoto(int(i));
    const QString sidecar = photo.pairedSidecarURL->toLocalFile();
    writeFile(sidecar, form.packet);
    // Guards the table itself. With a misspelled entry, the later check that the old rating has
    // gone would pass without showing anything.
    ASSERT_TRUE(form.packet.contains(form.ratingAsWritten));

    // The expected state after the flag: the rating as it read before, now with a pick. The form
    // with -1 therefore reads as 0 with a pick, although its text still says -1.
    const PhotoCullState picked(form.marks.rating, CullFlag::pick);
    // nullopt in a change means that this mark is not given, as opposed to being cleared.
    ASSERT_TRUE(XmpSidecarWriter::write({std::nullopt, CullFlag::pick}, photo));
    const QByteArray afterPick = readFile(sidecar);
    EXPECT_TRUE(afterPick.contains(form.ratingAsWritten)) << afterPick.toStdString();
    EXPECT_EQ(XmpSidecarWriter::tryReadCullState(photo), picked);

    // The new rating has to differ from the old one or the rewrite could not be seen: 5 becomes 1
    // and any other rating becomes 5.
    const PhotoCullState rated(form.marks.rating == 5 ? 1 : 5, CullFlag::pick);
    ASSERT_TRUE(XmpSidecarWriter::write({rated.rating, std::nullopt}, photo));
    const QByteArray afterRating = readFile(sidecar);
    EXPECT_FALSE(afterRating.contains(form.ratingAsWritten));
    EXPECT_EQ(XmpSidecarWriter::tryReadCullState(photo), rated);
    // The label the pick wrote stays as it was.
    EXPECT_EQ(afterRating.count("Pick"), afterPick.count("Pick"));
  }
}

// Damaged and altered forms, made by cutting, doubling and moving pieces of
// the real ones: whatever reads takes any marks and reads back with them,
// and whatever does not read is never written.
TEST(XmpSidecarForms, ReadingAndWritingAgreeOnDamagedAndAlteredForms) {
  const QList<SidecarForm> forms = sidecarForms();
  // A fixed seed repeats the same sequence, so that a failing variant comes up again.
  std::mt19937 random(20261216);
  int read = 0;
  int refused = 0;
  for (int variant = 0; variant < 3000; ++variant) {
    QByteArray packet = forms[variant % forms.size()].packet;
    // One to three changes in turn: variant 0 gets one, variant 1 two, variant 2 three, variant 3
    // one again.
    for (int change = 0; change < 1 + variant % 3; ++change) {
      // Rebuilt for each change because the size varies. The upper bound of size - 1 needs a
      // packet with at least one byte.
      std::uniform_int_distribution<qsizetype> at(0, packet.size() - 1);
      const qsizetype from = at(random);
      // Between 1 and 24 bytes, cut to what is left: 3 bytes before the end, the piece is at most
      // 3 long.
      const qsizetype length = std::min<qsizetype>(packet.size() - from, 1 + random() % 24);
      // Copied before the packet changes, since two of the three changes remove those bytes.
      const QByteArray piece = packet.sliced(from, length);
      switch (random() % 3) {
        case 0: packet.remove(from, length); break;
        case 1: packet.insert(from, piece); break;
        // Moves the piece. The packet is shorter once it has been taken out, so the position is
        // reduced modulo the remaining size plus one; the largest result appends it at the end.
        default: packet.remove(from, length).insert(at(random) % (packet.size() + 1), piece); break;
      }
      // A removal can leave nothing, and the next change needs a byte to choose from. A lone
      // bracket does not read either.
      if (packet.isEmpty()) packet = "<";
    }
    const auto marks = xmp::packetMarks(packet);
    (marks ? read : refused)++;
    // The last state wanted is the one just read, so writing marks that are already there is tried
    // as well. For a packet that did not read it is the empty state again.
    for (const PhotoCullState &wanted : {PhotoCullState(3, CullFlag::pick), PhotoCullState(),
                                         PhotoCullState(5, CullFlag::reject), marks.value_or(PhotoCullState())}) {
      const auto written = xmp::packetWithMarks(packet, wanted);
      // Demands agreement both ways: a packet that reads must take all four states, and one that
      // does not must be refused for all of them. The packet is printed because it exists nowhere
      // else.
      ASSERT_EQ(written.has_value(), marks.has_value()) << packet.toStdString();
      if (written) ASSERT_EQ(xmp::packetMarks(*written), wanted) << packet.toStdString();
    }
  }
  // Both sides were tried.
  EXPECT_GT(read, 200);
  EXPECT_GT(refused, 200);
}

// A sidecar larger than any that is read is refused, while the marks of the
// photos beside it are written; the darktable sidecar of a long history
// reads. How long that takes is measured in bench/cull_packet_shapes.
TEST_F(XmpSidecarFormsTest, ASidecarPastTheBoundIsRefusedAtOnceAndHoldsUpNoOtherMark) {
  const LibraryPhoto outsized = rawPhoto(0);
  QByteArray huge = darktableSidecar("3", 1);
  // The spaces alone make up the full bound, so the rest of the sidecar takes it past. Whitespace
  // before a closing tag keeps the packet well-formed, which leaves size as the reason for the
  // refusal.
  huge.insert(huge.indexOf("    </rdf:Seq>"), QByteArray(xmp::largestReadPacket, ' '));
  writeFile(outsized.pairedSidecarURL->toLocalFile(), huge);
  const LibraryPhoto longHistory = rawPhoto(1);
  writeFile(longHistory.pairedSidecarURL->toLocalFile(), darktableSidecar("2", 6000));
  // Makes sure the long history is really large; otherwise its successful reading would say little
  // about big sidecars within the bound.
  ASSERT_GT(readFile(longHistory.pairedSidecarURL->toLocalFile()).size(), 2'000'000);

  EXPECT_EQ(XmpSidecarWriter::tryReadCullState(outsized), std::nullopt);
  EXPECT_EQ(XmpSidecarWriter::write(PhotoCullState(4, CullFlag::pick), outsized).failure(),
            MarkWriteFailure::unreadableMetadata);
  EXPECT_EQ(XmpSidecarWriter::tryReadCullState(longHistory), PhotoCullState(2, CullFlag::none));
  // Photos 2 to 21, leaving the two files above untouched.
  for (int i = 2; i < 22; ++i) {
    writeFile(rawPhoto(i).pairedSidecarURL->toLocalFile(), darktableSidecar("1", 3));
    ASSERT_TRUE(XmpSidecarWriter::write(PhotoCullState(4, CullFlag::pick), rawPhoto(i)));
    EXPECT_EQ(XmpSidecarWriter::tryReadCullState(rawPhoto(i)), PhotoCullState(4, CullFlag::pick));
  }
  // The refused write must not have shortened or replaced the file.
  EXPECT_EQ(readFile(outsized.pairedSidecarURL->toLocalFile()), huge);
}

}  // namespace
}  // namespace vornel::bridge
