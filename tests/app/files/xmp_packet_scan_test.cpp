#include "files/xmp_packet_scan.h"

#include "files/xmp_metadata.h"

#include <gtest/gtest.h>

namespace vornel::bridge::xmp {
namespace {

const QByteArray scanHead =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
    "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
    "rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"2\">";
const QByteArray scanTail = "</rdf:Description></rdf:RDF></x:xmpmeta>";
// The elements the head opens.
constexpr int headDepth = 3;
constexpr int headNamespaces = 3;

// `levels` elements inside the description, each binding a prefix of its own.
QByteArray nested(int levels) {
  QByteArray inner;
  for (int i = 0; i < levels; ++i)
    inner += "<n" + QByteArray::number(i) + ":a xmlns:n" + QByteArray::number(i) + "=\"urn:n\">";
  for (int i = levels - 1; i >= 0; --i) inner += "</n" + QByteArray::number(i) + ":a>";
  return scanHead + inner + scanTail;
}

// `elements` elements inside the description with `count` attributes each.
QByteArray attributes(int count, int elements = 1) {
  QByteArray element = "<xmp:Thing";
  for (int i = 0; i < count; ++i) element += " xmp:a" + QByteArray::number(i) + "=\"v\"";
  return scanHead + element.append("/>").repeated(elements) + scanTail;
}

// One element inside the description declaring `count` namespaces.
QByteArray namespaces(int count) {
  QByteArray element = "<xmp:Thing";
  for (int i = 0; i < count; ++i) element += " xmlns:p" + QByteArray::number(i) + "=\"urn:p\"";
  return scanHead + element + "/>" + scanTail;
}

// At each bound a packet reads; one past it reads as unreadable, whatever
// it holds, before the XML reader sees it.
TEST(XmpPacketScan, APacketPastABoundOnItsShapeIsNotRead) {
  // The elements of the most attributes whose comparisons, with the few of
  // the head's description, stay within the bound.
  const qint64 perElement = qint64(mostAttributesPerElement) * (mostAttributesPerElement - 1) / 2;
  const int comparingElements = int(mostAttributeComparisons / perElement);
  ASSERT_LE(comparingElements * perElement + 3, mostAttributeComparisons);
  struct Case {
    const char *name;
    QByteArray packet;
    bool read;
  };
  const Case cases[] = {
      {"as deep as may be", nested(deepestElement - headDepth), true},
      {"one level deeper", nested(deepestElement - headDepth + 1), false},
      {"as many attributes as may be", attributes(mostAttributesPerElement), true},
      {"one attribute more", attributes(mostAttributesPerElement + 1), false},
      {"as many comparisons of attributes as may be", attributes(mostAttributesPerElement, comparingElements), true},
      {"one element more of as many attributes", attributes(mostAttributesPerElement, comparingElements + 1), false},
      {"as many namespaces as may be", namespaces(mostNamespacesInScope - headNamespaces), true},
      {"one namespace more", namespaces(mostNamespacesInScope - headNamespaces + 1), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(walkMarkup(c.packet), c.read);
    EXPECT_EQ(packetMarks(c.packet).has_value(), c.read);
    EXPECT_EQ(packetWithMarks(c.packet, library::PhotoCullState(4, library::CullFlag::pick)).has_value(), c.read);
  }
}

}  // namespace
}  // namespace vornel::bridge::xmp
