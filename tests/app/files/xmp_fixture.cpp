/*
 * Builds XMP packets and JPEGs whose bytes are known exactly, and compares packets by the
 * properties exiv2 finds in them. Tests call richXmpPacket twice, once for the file they start
 * from and once with the marks they expect, then compare the outcome byte for byte. Its layout is
 * therefore part of those tests: some also search it for pieces such as the root tag or the
 * trailer.
 */
#include "xmp_fixture.h"

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

#include <map>
#include <string>

namespace vornel::test {

namespace {

constexpr char xmpSignature[] = "http://ns.adobe.com/xap/1.0/";  // with its terminating zero: 29 bytes

}  // namespace

// A packet that does not decode is recorded as a failure, but the function still returns whatever
// was read, so callers cannot take an empty map for a packet without properties.
std::map<std::string, std::string> propertiesBesideMarks(const QByteArray &packet) {
  Exiv2::XmpData data;
  EXPECT_EQ(Exiv2::XmpParser::decode(data, packet.toStdString()), 0);
  std::map<std::string, std::string> properties;
  // The type goes in front of the value, so that a list turned into plain text of the same wording
  // still counts as a change.
  for (const Exiv2::Xmpdatum &datum : data)
    if (datum.key() != "Xmp.xmp.Rating" && datum.key() != "Xmp.xmp.Label")
      properties[datum.key()] = std::string(datum.typeName()) + " " + datum.toString();
  return properties;
}

// Two maps left empty would compare equal, hence the lower bound. The rich packet reaches it with
// ten attributes and five property elements, before the fields inside its history are counted; a
// packet with fewer properties fails here.
void expectSamePropertiesBesideMarks(const QByteArray &before, const QByteArray &after) {
  const auto expected = propertiesBesideMarks(before);
  EXPECT_GE(expected.size(), 15u);  // the packet was read whole
  EXPECT_EQ(propertiesBesideMarks(after), expected);
}

// Marks that are not empty get a line break and four spaces in front, so xmp:Rating="1" makes the
// packet 14 + 5 = 19 bytes longer; empty marks add nothing. A caller that wants the length
// unchanged has to pass that much less padding. Mark elements are inserted as given and bring
// their own indent and line break.
QByteArray richXmpPacket(const QByteArray &marks, const QByteArray &markElements, qsizetype padding) {
  return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 7.0-c000\">\n"
         " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
         "  <rdf:Description rdf:about=\"\"\n"
         "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
         "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
         "    xmlns:fieldnotes=\"http://example.com/ns/fieldnotes/1.0/\"\n"
         "    xmlns:exif=\"http://ns.adobe.com/exif/1.0/\"\n"
         "    xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\"\n"
         "    xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\"\n"
         "    xmlns:stEvt=\"http://ns.adobe.com/xap/1.0/sType/ResourceEvent#\"\n"
         "    xmlns:acme=\"http://example.com/acme/field/1.0/\"\n"
         "    xmp:CreatorTool=\"Other Editor 12.1\"\n"
         "    xmp:ModifyDate=\"2023-08-14T18:22:05+02:00\"\n"
         "    exif:GPSLatitude=\"46,30.1245N\"\n"
         "    exif:GPSLongitude=\"7,58.9912E\"\n"
         "    exif:GPSAltitude=\"2417/1\"\n"
         "    exif:GPSAltitudeRef=\"0\"\n"
         "    photoshop:City=\"Zermatt\"\n"
         "    photoshop:Country=\"Switzerland\"\n"
         "    photoshop:DateCreated=\"2023-08-14T07:41:12\"\n"
         "    acme:ShootId=\"A-2023-0814\"" +
         (marks.isEmpty() ? QByteArray() : "\n    " + marks) +
         ">\n"
         "   <dc:subject>\n"
         "    <rdf:Bag>\n"
         "     <rdf:li>mountains</rdf:li>\n"
         "     <rdf:li>Matterhorn</rdf:li>\n"
         "     <rdf:li>sunrise &amp; glow</rdf:li>\n"
         "    </rdf:Bag>\n"
         "   </dc:subject>\n"
         "   <fieldnotes:keywordPaths>\n"
         "    <rdf:Bag>\n"
         "     <rdf:li>Places|Switzerland|Zermatt</rdf:li>\n"
         "     <rdf:li>Subjects|Mountains</rdf:li>\n"
         "    </rdf:Bag>\n"
         "   </fieldnotes:keywordPaths>\n"
         "   <dc:description>\n"
         "    <rdf:Alt>\n"
         "     <rdf:li xml:lang=\"x-default\">First light on the north face</rdf:li>\n"
         "     <rdf:li xml:lang=\"de-CH\">Erstes Licht auf der Nordwand</rdf:li>\n"
         "    </rdf:Alt>\n"
         "   </dc:description>\n"
         "   <dc:creator>\n"
         "    <rdf:Seq>\n"
         "     <rdf:li>Ana Müller</rdf:li>\n"
         "    </rdf:Seq>\n"
         "   </dc:creator>\n"
         "   <xmpMM:History>\n"
         "    <rdf:Seq>\n"
         "     <rdf:li rdf:parseType=\"Resource\">\n"
         "      <stEvt:action>derived</stEvt:action>\n"
         "      <stEvt:when>2023-08-14T18:20:00+02:00</stEvt:when>\n"
         "      <stEvt:softwareAgent>Other Editor 12.1</stEvt:softwareAgent>\n"
         "     </rdf:li>\n"
         "     <rdf:li stEvt:action=\"saved\" stEvt:when=\"2023-08-14T18:22:05+02:00\"/>\n"
         "    </rdf:Seq>\n"
         "   </xmpMM:History>\n" +
         markElements +
         "  </rdf:Description>\n"
         " </rdf:RDF>\n"
         "</x:xmpmeta>\n" +
         QByteArray(padding, ' ') + "\n<?xpacket end=\"w\"?>";
}

// The description already has photoshop:City as an attribute, so this element gives it a second
// time. The packet is still well-formed XML.
QByteArray xmpPacketWithDuplicateProperty() { return richXmpPacket({}, "   <photoshop:City>Täsch</photoshop:City>\n"); }

// The length counts its own two bytes, the 29 of the signature and the packet, but not the marker:
// 1000 bytes of packet give 1031, written as 04 07. It has to fit 16 bits, so a packet may have at
// most 65535 - 31 = 65504 bytes.
QByteArray jpegWithXmpSegment(const QByteArray &jpeg, const QByteArray &packet) {
  const qsizetype length = 2 + qsizetype(sizeof xmpSignature) + packet.size();
  QByteArray segment("\xFF\xE1", 2);
  segment += char(length >> 8);
  segment += char(length & 0xFF);
  // The size is passed so that the signature keeps its terminating zero, which separates it from
  // the packet.
  segment += QByteArray(xmpSignature, sizeof xmpSignature) + packet;
  // The first two bytes are the start of image marker, so the JPEG passed in needs at least those.
  return jpeg.first(2) + segment + jpeg.sliced(2);
}

}  // namespace vornel::test
