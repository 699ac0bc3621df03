// A mark written into a packet loses nothing another program reads in it,
// and a sidecar is written only where the user may write it.

#include "files/xmp_container.h"
#include "files/xmp_metadata.h"
#include "files/xmp_packet_edit.h"
#include "files/xmp_sidecar_writer.h"

#include "metadata_rich_photos.h"
#include "test_files.h"
#include "xmp_fixture.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace vornel::bridge {
namespace {

using library::CullFlag;
using library::LibraryPhoto;
using library::PhotoCullState;
using test::readFile;
using test::writeFile;

const QByteArray rdfRoot = "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">";

// Packets whose descriptions hold no property, but which hold what other
// programs read beside them: an element outside rdf:RDF (exiftool's
// XMP-q:Keep) and the toolkit's name.
TEST(XmpWriteKeeps, APacketWithoutPropertiesKeepsWhatStandsOutsideItsDescriptions) {
  const QByteArray packetHead =
      "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Keeper 1.0\">\n"
      " <q:keep xmlns:q=\"urn:q\">precious</q:keep>\n ";
  const QByteArray packetTail = "\n</x:xmpmeta>\n" + QByteArray(200, ' ') + "\n<?xpacket end=\"w\"?>";
  const QByteArray cases[] = {
      packetHead + rdfRoot + "</rdf:RDF>" + packetTail,
      packetHead + rdfRoot + "<rdf:Description rdf:about=\"\"/></rdf:RDF>" + packetTail,
      packetHead + rdfRoot +
          "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"></rdf:Description>"
          "</rdf:RDF>" +
          packetTail,
  };
  struct Format {
    const char *name;
    QByteArray (*photo)(const QByteArray &packet);
  };
  const Format formats[] = {
      {"JPEG", test::jpegWithRichMetadata},
      {"PNG", [](const QByteArray &packet) { return test::pngWithRichMetadata(packet, test::PngXmp::iTXt); }},
      {"WebP", [](const QByteArray &packet) { return test::webpWithRichMetadata(packet); }},
  };
  for (const Format &format : formats) {
    for (const QByteArray &packet : cases) {
      SCOPED_TRACE(format.name + (" " + packet.toStdString()));
      const PhotoCullState marks(3, CullFlag::pick);
      const MarkBytes written = xmp::withEmbeddedMarks(format.photo(packet), marks);
      ASSERT_TRUE(std::holds_alternative<QByteArray>(written));
      const MarkBytes held = xmp::embeddedPacket(std::get<QByteArray>(written));
      ASSERT_TRUE(std::holds_alternative<QByteArray>(held));
      const QByteArray after = std::get<QByteArray>(held);
      EXPECT_TRUE(after.contains("<q:keep xmlns:q=\"urn:q\">precious</q:keep>")) << after.toStdString();
      EXPECT_TRUE(after.contains("x:xmptk=\"Keeper 1.0\"")) << after.toStdString();
      EXPECT_EQ(after.size(), packet.size());
      EXPECT_EQ(xmp::packetMarks(after), marks);
    }
  }
}

// The padding is the white space before the packet's trailer, which stands
// after the root element: the same characters inside a value or a comment
// are the packet's text.
TEST(XmpWriteKeeps, PaddingIsTakenOnlyBeforeTheTrailer) {
  const QByteArray body = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">" + rdfRoot +
                          "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                          "<dc:format><![CDATA[keep    <?xpacket end=\"w\"?>]]></dc:format>"
                          "</rdf:Description></rdf:RDF></x:xmpmeta>";
  struct Case {
    const char *name;
    QByteArray packet;
    QByteArray kept;
  };
  const Case cases[] = {
      {"a trailer inside a value, none of its own", body + "      ", "keep    <?xpacket end=\"w\"?>"},
      {"a trailer inside a comment after the root", body + "      <!-- <?xpacket end=\"w\"?>    -->",
       "<?xpacket end=\"w\"?>    -->"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray padded = xmp::withPaddingFor(c.packet, c.packet.size() - 4);
    EXPECT_TRUE(padded.contains(c.kept)) << padded.toStdString();
  }
  const QByteArray wrapped = body + "\n          \n<?xpacket end=\"w\"?>";
  EXPECT_EQ(xmp::withPaddingFor(wrapped, wrapped.size() - 4), body + "\n      \n<?xpacket end=\"w\"?>");
}

class XmpSidecarLinkTest : public ::testing::Test {
 protected:
  LibraryPhoto rawPhoto() const {
    LibraryPhoto photo;
    photo.id = library.filePath(QStringLiteral("IMG_1.NEF"));
    photo.url = QUrl::fromLocalFile(photo.id);
    photo.filename = QStringLiteral("IMG_1.NEF");
    photo.isRaw = true;
    writeFile(photo.id, "raw");
    return photo;
  }

  QString sidecar() const { return library.filePath(QStringLiteral("IMG_1.xmp")); }

  QTemporaryDir library;
  QTemporaryDir elsewhere;
};

// A dangling link where the sidecar goes would have a new file made
// wherever it points.
TEST_F(XmpSidecarLinkTest, NoSidecarIsMadeThroughALink) {
  const QString target = elsewhere.filePath(QStringLiteral("made.xmp"));
  ASSERT_TRUE(QFile::link(target, sidecar()));
  EXPECT_EQ(XmpSidecarWriter::write(PhotoCullState(2, CullFlag::pick), rawPhoto()).failure(),
            MarkWriteFailure::fileNotWritable);
  EXPECT_FALSE(QFileInfo::exists(target));
  EXPECT_TRUE(QFileInfo(sidecar()).isSymLink());
}

// A sidecar kept as a link elsewhere is written where it leads, when that
// is a file the user may write; else it is left as it is.
TEST_F(XmpSidecarLinkTest, ALinkedSidecarIsWrittenOnlyWhereTheUserMayWriteIt) {
  const QString target = elsewhere.filePath(QStringLiteral("kept.xmp"));
  writeFile(target, test::richXmpPacket("xmp:Rating=\"1\""));
  ASSERT_TRUE(QFile::link(target, sidecar()));
  LibraryPhoto photo = rawPhoto();
  photo.pairedSidecarURL = QUrl::fromLocalFile(sidecar());

  ASSERT_TRUE(XmpSidecarWriter::write(PhotoCullState(4, CullFlag::none), photo));
  EXPECT_TRUE(QFileInfo(sidecar()).isSymLink());
  EXPECT_EQ(XmpSidecarWriter::tryReadCullState(photo), PhotoCullState(4, CullFlag::none));

  // A link to a folder: no file to write.
  ASSERT_TRUE(QFile::remove(sidecar()));
  ASSERT_TRUE(QFile::link(elsewhere.path(), sidecar()));
  EXPECT_EQ(XmpSidecarWriter::write(PhotoCullState(2, CullFlag::pick), photo).failure(),
            MarkWriteFailure::fileNotWritable);

  // A file the user may not write; the superuser may write any.
  if (::geteuid() == 0) return;
  ASSERT_TRUE(QFile::remove(sidecar()));
  ASSERT_TRUE(QFile::link(target, sidecar()));
  const QByteArray written = readFile(target);
  ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0444), 0);
  EXPECT_EQ(XmpSidecarWriter::write(PhotoCullState(2, CullFlag::pick), photo).failure(),
            MarkWriteFailure::fileNotWritable);
  EXPECT_EQ(readFile(target), written);
}

}  // namespace
}  // namespace vornel::bridge
