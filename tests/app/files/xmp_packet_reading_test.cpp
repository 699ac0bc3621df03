/*
 * Checks readPacketText, which turns a packet into its rating and flag, through cull(), and into
 * besideMarks, a comparable form of everything else. nullopt means the packet could not be read,
 * which differs from a packet that reads and holds no marks. packetOf supplies well-formed packets
 * around varying attributes and elements.
 */
#include "files/xmp_packet_reading.h"

#include "xmp_fixture.h"

#include <gtest/gtest.h>

namespace vornel::bridge::xmp {
namespace {

using library::CullFlag;
using library::PhotoCullState;

// The attributes are appended right behind a closing quote, so a non-empty argument has to start
// with a space. The prefixes bound here are rdf, xap and photoshop but not xmp; a test that uses
// xmp must declare it, and one relies on its absence.
QByteArray packetOf(const QByteArray &descriptionAttributes, const QByteArray &properties) {
  return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
         "<rdf:Description rdf:about=\"\" xmlns:xap=\"http://ns.adobe.com/xap/1.0/\" "
         "xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\"" +
         descriptionAttributes + ">" + properties + "</rdf:Description></rdf:RDF></x:xmpmeta>";
}

TEST(XmpPacketReading, FindsTheMarksInEveryFormOfAWellFormedPacket) {
  const QByteArray digest = "<photoshop:LegacyIPTCDigest>5B1E</photoshop:LegacyIPTCDigest>";
  struct Case {
    const char *name;
    QByteArray packet;
    std::optional<PhotoCullState> marks;  // none: not read
  };
  // An empty PhotoCullState expects a packet that reads without marks. The nested rating of 5 is
  // such a case: it describes the value of photoshop:Source and not the photo.
  const Case cases[] = {
      {"attributes, a property given twice", packetOf(R"( xap:Rating="4" xap:Label="Pick")", digest + digest),
       PhotoCullState(4, CullFlag::pick)},
      {"property elements", packetOf({}, "<xap:Rating>2</xap:Rating><xap:Label>Rejected</xap:Label>" + digest + digest),
       PhotoCullState(2, CullFlag::reject)},
      {"the rich packet with a property given twice", test::xmpPacketWithDuplicateProperty(), PhotoCullState()},
      {"a rating in a nested description is another property's",
       packetOf({}, R"(<photoshop:Source><rdf:Description xap:Rating="5"/></photoshop:Source>)"), PhotoCullState()},
      {"not well-formed", packetOf(R"( xap:Rating="4")", "<photoshop:City>Täsch</photoshop:Town>"), std::nullopt},
      {"an undeclared prefix", packetOf(R"( xmp:Rating="4")", {}), std::nullopt},
      {"no RDF", R"(<x:xmpmeta xmlns:x="adobe:ns:meta/" xmlns:xap="http://ns.adobe.com/xap/1.0/" xap:Rating="4"/>)",
       std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const auto content = readPacketText(c.packet);
    // Both sides must agree on whether there is a result before either optional is dereferenced.
    ASSERT_EQ(content.has_value(), c.marks.has_value());
    if (content) EXPECT_EQ(content->cull(), *c.marks);
  }
}

// Strict XML readers refuse the last two; the first declares what a name
// reads as, which a reader of the text does not see.
TEST(XmpPacketReading, APacketWithADocumentTypeIsNotRead) {
  // The entity stands for the basic namespace, so in the first case the prefix b is bound to it
  // only after expansion.
  const QByteArray doctype = R"(<!DOCTYPE x:xmpmeta [<!ENTITY basic "http://ns.adobe.com/xap/1.0/">]>)";
  const QByteArray cases[] = {
      doctype + packetOf(R"( xmlns:b="&basic;" b:Rating="4")", {}),
      packetOf(R"( xap:Rating="4")", {}) + doctype,
      doctype + "<!DOCTYPE x:xmpmeta>" + packetOf(R"( xap:Rating="4")", {}),
  };
  for (const QByteArray &packet : cases) {
    SCOPED_TRACE(packet.toStdString());
    EXPECT_EQ(readPacketText(packet), std::nullopt);
  }
}

// Compares besideMarks of an altered packet with that of the original, in which the rating is 4
// and the city is Täsch.
TEST(XmpPacketReading, EverythingButTheMarksShowsAChange) {
  const QByteArray original = packetOf(R"( xap:Rating="4")", "<photoshop:City>Täsch</photoshop:City>");
  const auto before = readPacketText(original);
  ASSERT_TRUE(before);
  struct Case {
    const char *name;
    QByteArray packet;
    bool same;
  };
  // Moving the rating from an attribute to an element, or to another prefix, is no change, nor is
  // the whitespace that comes with it. A language qualifier is more than a mark can hold, so it
  // counts as other content.
  const Case cases[] = {
      {"another rating and a label",
       packetOf(R"( xap:Rating="1" xap:Label="Pick")", "<photoshop:City>Täsch</photoshop:City>"), true},
      {"the rating as an element, under another prefix",
       packetOf(R"( xmlns:xmp="http://ns.adobe.com/xap/1.0/")",
                "\n <xmp:Rating>2</xmp:Rating><photoshop:City>Täsch</photoshop:City>"),
       true},
      {"another value", packetOf(R"( xap:Rating="4")", "<photoshop:City>Zermatt</photoshop:City>"), false},
      {"a property gone", packetOf(R"( xap:Rating="4")", {}), false},
      {"a qualifier on the rating",
       packetOf({}, R"(<xap:Rating xml:lang="en">4</xap:Rating><photoshop:City>Täsch</photoshop:City>)"), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const auto after = readPacketText(c.packet);
    ASSERT_TRUE(after);
    // Equality itself is compared with the flag, so a difference that goes unnoticed fails as well
    // as one wrongly reported.
    EXPECT_EQ(after->besideMarks == before->besideMarks, c.same);
  }
}

}  // namespace
}  // namespace vornel::bridge::xmp
