// A packet that reads takes any marks and reads with them again, in this
// program and in exiv2, however near it stands to a bound on its size or
// shape: the bounds are judged on the packet as its marks will make it. One
// that the marks would take past a bound does not read, and takes none.

#include "files/xmp_container.h"
#include "files/xmp_metadata.h"
#include "files/xmp_packet_reading.h"
#include "files/xmp_packet_scan.h"
#include "files/xmp_sidecar_writer.h"

#include "exiv2_packet_reading.h"
#include "jpeg_fixture.h"
#include "test_files.h"
#include "xmp_bound_packets.h"
#include "xmp_fixture.h"

#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <variant>

namespace vornel::bridge {
namespace {

using library::CullFlag;
using library::LibraryPhoto;
using library::PhotoCullState;

// A rating then a flag, and a flag then a rating: whichever comes first
// adds the namespace declaration.
const QList<QList<PhotoCullState>> markSequences{
    {PhotoCullState(4, CullFlag::none), PhotoCullState(4, CullFlag::reject)},
    {PhotoCullState(0, CullFlag::reject), PhotoCullState(4, CullFlag::reject)},
};

// exiv2 takes seconds over a packet of many megabytes (the one at the bound
// on size): it reads such a packet once, marked in the first order.
constexpr qsizetype largestPacketReadByExiv2Again = 1024 * 1024;

// What exiv2 reads of the marks: "rating label".
std::string exiv2Marks(const std::map<std::string, std::string> &properties) {
  const auto rating = properties.find("Xmp.xmp.Rating");
  const auto label = properties.find("Xmp.xmp.Label");
  return (rating == properties.end() ? "-" : rating->second) + " " + (label == properties.end() ? "-" : label->second);
}

TEST(XmpMarksAtBounds, APacketAtABoundOnceMarkedTakesRatingAndFlag) {
  for (const test::BoundPacket &bound : test::packetsAtBoundsWhenMarked()) {
    SCOPED_TRACE(bound.name);
    ASSERT_EQ(xmp::packetMarks(bound.packet), PhotoCullState());
    for (const QList<PhotoCullState> &sequence : markSequences) {
      QByteArray packet = bound.packet;
      for (const PhotoCullState &marks : sequence) {
        const auto written = xmp::packetWithMarks(packet, marks);
        ASSERT_TRUE(written);
        packet = *written;
        EXPECT_EQ(xmp::packetMarks(packet), marks);
      }
      // Filled to the bound, not past it.
      EXPECT_LE(packet.size(), xmp::largestReadPacket);
      EXPECT_TRUE(xmp::walkMarkup(packet));
      if (&sequence != &markSequences.first() && packet.size() > largestPacketReadByExiv2Again) continue;
      const auto exiv2 = test::exiv2Properties(packet);
      ASSERT_TRUE(exiv2);
      EXPECT_EQ(exiv2Marks(*exiv2), "XmpText 4 XmpText Rejected");
    }
  }
}

TEST(XmpMarksAtBounds, APacketTheMarksWouldTakePastABoundDoesNotRead) {
  for (const test::BoundPacket &bound : test::packetsAtBoundsUnmarked()) {
    SCOPED_TRACE(bound.name);
    // Within every bound as it stands.
    ASSERT_LE(bound.packet.size(), xmp::largestReadPacket);
    ASSERT_TRUE(xmp::walkMarkup(bound.packet));
    EXPECT_EQ(xmp::packetMarks(bound.packet), std::nullopt);
    for (const PhotoCullState &marks : {PhotoCullState(4, CullFlag::none), PhotoCullState(0, CullFlag::pick)})
      EXPECT_EQ(xmp::packetWithMarks(bound.packet, marks), std::nullopt);
  }
}

class XmpMarksAtBoundsFiles : public ::testing::Test {
 protected:
  LibraryPhoto rawPhoto(const QString &name) const {
    LibraryPhoto photo;
    photo.isRaw = true;
    photo.url = QUrl::fromLocalFile(dir.filePath(name + ".NEF"));
    photo.pairedSidecarURL = QUrl::fromLocalFile(dir.filePath(name + ".xmp"));
    return photo;
  }

  LibraryPhoto jpegPhoto(const QString &name) const {
    LibraryPhoto photo;
    photo.url = QUrl::fromLocalFile(dir.filePath(name + ".jpg"));
    return photo;
  }

  QTemporaryDir dir;
};

// Sidecars, and JPEG files where the packet fits in a segment: a file that
// reads takes both marks and reads with them, one that does not read stays
// as it was.
TEST_F(XmpMarksAtBoundsFiles, AFileReadsAndTakesItsMarksOrNeither) {
  const QByteArray jpeg = test::makeGradientJpeg(16, 12);
  for (const bool marked : {true, false}) {
    const auto bounds = marked ? test::packetsAtBoundsWhenMarked() : test::packetsAtBoundsUnmarked();
    for (const test::BoundPacket &bound : bounds) {
      SCOPED_TRACE(std::string(bound.name) + (marked ? ", room for the marks" : ", no room"));
      const QString name = QString::fromUtf8(bound.name).replace(u' ', u'_') + (marked ? "_room" : "_full");
      QList<LibraryPhoto> photos{rawPhoto(name)};
      test::writeFile(photos.last().pairedSidecarURL->toLocalFile(), bound.packet);
      if (bound.packet.size() < 60'000) {
        photos.append(jpegPhoto(name));
        test::writeFile(photos.last().url.toLocalFile(), test::jpegWithXmpSegment(jpeg, bound.packet));
      }
      for (const LibraryPhoto &photo : photos) {
        const QString file = photo.isRaw ? photo.pairedSidecarURL->toLocalFile() : photo.url.toLocalFile();
        const QByteArray before = test::readFile(file);
        EXPECT_EQ(XmpSidecarWriter::tryReadCullState(photo).has_value(), marked);
        EXPECT_EQ(XmpSidecarWriter::write(PhotoCullState(4, CullFlag::none), photo).stored(), marked);
        EXPECT_EQ(XmpSidecarWriter::write(PhotoCullState(4, CullFlag::reject), photo).stored(), marked);
        if (!marked) {
          EXPECT_EQ(test::readFile(file), before);
          continue;
        }
        EXPECT_EQ(XmpSidecarWriter::tryReadCullState(photo), PhotoCullState(4, CullFlag::reject));
        const auto packet = photo.isRaw ? MarkBytes(test::readFile(file)) : xmp::embeddedPacket(test::readFile(file));
        ASSERT_TRUE(std::holds_alternative<QByteArray>(packet));
        // A packet of that size is read by exiv2 in XmpMarksAtBounds.
        if (std::get<QByteArray>(packet).size() > largestPacketReadByExiv2Again) continue;
        const auto exiv2 = test::exiv2Properties(std::get<QByteArray>(packet));
        ASSERT_TRUE(exiv2);
        EXPECT_EQ(exiv2Marks(*exiv2), "XmpText 4 XmpText Rejected");
      }
    }
  }
}

}  // namespace
}  // namespace vornel::bridge
