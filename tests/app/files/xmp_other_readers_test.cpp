// What other programs read in a packet after a mark: the exiv2 library (under
// digiKam, darktable, gThumb, Shotwell and others) reads every property as
// before, but for the rating and the label, which read as marked.

#include "files/xmp_metadata.h"

#include "exiv2_packet_reading.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace vornel::bridge::xmp {
namespace {

using library::CullFlag;
using library::PhotoCullState;

// The two URIs stand apart from the packets so that each layout can bind the same namespace to a
// prefix of its choice. The basic one appears below under xmp, xap, ns0 and as a default
// namespace, so code that matched on the prefix alone would miss some of them.
const QByteArray rdfUri = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
const QByteArray basicUri = "http://ns.adobe.com/xap/1.0/";

// Descriptions are inserted as given, so callers bring their own indentation and line ends. An
// empty argument leaves an rdf:RDF element holding only whitespace, which the last layout relies
// on. The three escaped bytes are the UTF-8 byte order mark that an xpacket header carries in its
// begin attribute.
QByteArray wrapped(const QByteArray &descriptions) {
  return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"XMP Core 5.5.0\">\n <rdf:RDF xmlns:rdf=\"" +
         rdfUri + "\">\n" + descriptions + " </rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
}

// Keywords and a title in a description of their own.
const QByteArray dublinCore =
    "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
    "   <dc:subject><rdf:Bag><rdf:li>sea</rdf:li><rdf:li>rocks</rdf:li></rdf:Bag></dc:subject>\n"
    "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Cove</rdf:li></rdf:Alt></dc:title>\n"
    "  </rdf:Description>\n";

// The name is used only to label a failure; the packet is complete, wrapper included.
struct Layout {
  const char *name;
  QByteArray packet;
};

// Layouts differ in prefix, in attribute against element form, in how many descriptions there are
// and in quoting. Three hold no rating, so a write has to add one there rather than replace it.
// The root-bound and single-quoted layouts skip wrapped() and so have no xpacket lines.
QList<Layout> layouts() {
  return {
      {"xmp attributes, one description",
       wrapped("  <rdf:Description rdf:about=\"\" xmlns:xmp=\"" + basicUri +
               "\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
               "    xmp:Rating=\"3\" xmp:CreatorTool=\"Editor 1\" dc:format=\"image/x-raw\"/>\n")},
      {"xmp elements, one description", wrapped("  <rdf:Description rdf:about=\"\" xmlns:xmp=\"" + basicUri +
                                                "\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
                                                "   <xmp:Rating>2</xmp:Rating>\n   <xmp:Label>Red</xmp:Label>\n"
                                                "   <dc:subject><rdf:Bag><rdf:li>sea</rdf:li></rdf:Bag></dc:subject>\n"
                                                "  </rdf:Description>\n")},
      {"xap, one description per schema, the rating an attribute",
       wrapped(dublinCore + "  <rdf:Description rdf:about=\"\" xmlns:xap=\"" + basicUri +
               "\" xap:Rating=\"3\" xap:CreatorTool=\"Old Tool 2.0\"/>\n"
               "  <rdf:Description rdf:about=\"\" xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\"\n"
               "    photoshop:City=\"Porto\"/>\n")},
      {"xap elements in the second of several descriptions",
       wrapped(dublinCore + "  <rdf:Description rdf:about=\"\" xmlns:xap=\"" + basicUri +
               "\">\n   <xap:Rating>1</xap:Rating>\n   <xap:ModifyDate>2020-01-02T03:04:05Z</xap:ModifyDate>\n"
               "  </rdf:Description>\n")},
      {"ns0 for the basic namespace, no mark yet",
       wrapped(dublinCore + "  <rdf:Description rdf:about=\"\" xmlns:ns0=\"" + basicUri +
               "\" ns0:CreatorTool=\"Script\"/>\n")},
      {"the default namespace on a property element",
       wrapped(dublinCore + "  <rdf:Description rdf:about=\"\">\n   <Rating xmlns=\"" + basicUri +
               "\">4</Rating>\n  </rdf:Description>\n")},
      {"the basic namespace bound on the root, no description of it",
       "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" xmlns:xmp=\"" + basicUri + "\"><rdf:RDF xmlns:rdf=\"" + rdfUri + "\">" +
           dublinCore + "</rdf:RDF></x:xmpmeta>"},
      {"exiftool's single quotes",
       "<x:xmpmeta xmlns:x='adobe:ns:meta/' x:xmptk='Image::ExifTool 12.57'>\n<rdf:RDF xmlns:rdf='" + rdfUri +
           "'>\n <rdf:Description rdf:about='' xmlns:xmp='" + basicUri +
           "'>\n  <xmp:Rating>5</xmp:Rating>\n </rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>"},
      {"no description at all", wrapped({})},
  };
}

// The wanted marks are computed from the held ones, so that a mark changes the rating or the flag
// and carries the other over.
struct Mark {
  const char *name;
  // The marks asked for, from those the packet holds.
  PhotoCullState (*from)(const PhotoCullState &held);
};

// The rating step differs from what is held whatever the layout: a held 3 becomes 4, and a held 4
// becomes 1. Pick and reject pass the rating through unchanged.
const Mark marks[] = {
    {"pick", [](const PhotoCullState &held) { return PhotoCullState(held.rating, CullFlag::pick); }},
    {"rating", [](const PhotoCullState &held) { return PhotoCullState(held.rating == 4 ? 1 : 4, held.flag); }},
    {"reject", [](const PhotoCullState &held) { return PhotoCullState(held.rating, CullFlag::reject); }},
};

// Taking the map by value leaves the caller's copy whole, so the marks can still be looked up in
// it afterwards. Erasing a key that is absent does nothing, which suits layouts that start without
// a rating or label.
std::map<std::string, std::string> withoutMarks(std::map<std::string, std::string> properties) {
  properties.erase("Xmp.xmp.Rating");
  properties.erase("Xmp.xmp.Label");
  return properties;
}

TEST(XmpOtherReaders, EveryLayoutReadsInExiv2AsBeforeButForTheMark) {
  for (const Layout &layout : layouts()) {
    SCOPED_TRACE(layout.name);
    // Read once per layout, as the baseline for every mark below.
    const auto before = test::exiv2Properties(layout.packet);
    ASSERT_TRUE(before) << "exiv2 reads the layout";
    // A packet without marks must still give a value here; nullopt means that the packet does not
    // read.
    const auto held = packetMarks(layout.packet);
    ASSERT_TRUE(held);
    for (const Mark &mark : marks) {
      SCOPED_TRACE(mark.name);
      const PhotoCullState wanted = mark.from(*held);
      // Each mark is written to the layout's own packet, not to the previous result, so a failure
      // points to a single edit.
      const auto written = packetWithMarks(layout.packet, wanted);
      ASSERT_TRUE(written);
      EXPECT_EQ(packetMarks(*written), wanted);
      const auto after = test::exiv2Properties(*written);
      ASSERT_TRUE(after) << written->toStdString();
      // Comparing whole maps catches a property that was lost, added or altered, not just the ones
      // named in the layout.
      EXPECT_EQ(withoutMarks(*after), withoutMarks(*before)) << written->toStdString();
      // Checked only on a change, since a layout without a rating may have no such key after a
      // pick or reject, and at() throws on a missing key.
      if (wanted.rating != held->rating)
        EXPECT_EQ(after->at("Xmp.xmp.Rating"), "XmpText " + std::to_string(wanted.rating));
      // The same guard for the label: the rating step keeps the flag, so it may leave no label to
      // look up.
      if (wanted.flag != held->flag)
        EXPECT_EQ(after->at("Xmp.xmp.Label"), "XmpText " + rawValue(wanted.flag).toStdString());
    }
  }
}

// A packet in UTF-16 is read by neither side: its bytes are not edited as
// text, and the reading of one that does not say so in its declaration
// would differ from other programs'.
TEST(XmpOtherReaders, UnicodeOtherThanUtf8IsNeitherReadNorWritten) {
  for (const Layout &layout : layouts()) {
    SCOPED_TRACE(layout.name);
    for (const auto encoding : {QStringEncoder::Utf16LE, QStringEncoder::Utf16BE}) {
      // A new encoder for each packet, because the byte order mark is written only at the start of
      // an encoder's output.
      QStringEncoder encoder(encoding, QStringEncoder::Flag::WriteBom);
      const QByteArray packet = encoder.encode(QString::fromUtf8(layout.packet));
      EXPECT_EQ(packetMarks(packet), std::nullopt);
      EXPECT_EQ(packetWithMarks(packet, PhotoCullState(3, CullFlag::pick)), std::nullopt);
    }
  }
}

// What the reader reads, the writer can write; what it cannot write does not
// read: a rating shown is never one a write leaves behind.
TEST(XmpOtherReaders, WhatCannotBeWrittenDoesNotRead) {
  // Puts the content inside one description with xmp bound to the basic namespace, so a case
  // spells out only its oddity.
  const auto description = [](const QByteArray &inside) {
    return wrapped("  <rdf:Description rdf:about=\"\" xmlns:xmp=\"" + basicUri + "\">" + inside +
                   "</rdf:Description>\n");
  };
  struct Case {
    const char *name;
    QByteArray packet;
  };
  // Every case holds a plain rating of 3, so the refusal has to come from what surrounds it: a
  // comment, an instruction, loose text or the declared encoding.
  const Case cases[] = {
      {"a comment inside the rating", description("<xmp:Rating>3<!-- stars --></xmp:Rating>")},
      {"a processing instruction inside the rating", description("<xmp:Rating><?app keep?>3</xmp:Rating>")},
      {"text beside the rating", description("loose<xmp:Rating>3</xmp:Rating>")},
      {"text beside the descriptions",
       wrapped("  loose <rdf:Description rdf:about=\"\" xmlns:xmp=\"" + basicUri + "\" xmp:Rating=\"3\"/>\n")},
      {"another encoding declared",
       "<?xml version=\"1.0\" encoding=\"UTF-7\"?>" + description("<xmp:Rating>3</xmp:Rating>")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(packetMarks(c.packet), std::nullopt);
    // The rating asked for is the 3 already there and only the flag is new, yet the write must
    // still be refused.
    EXPECT_EQ(packetWithMarks(c.packet, PhotoCullState(3, CullFlag::pick)), std::nullopt);
  }
}

}  // namespace
}  // namespace vornel::bridge::xmp
