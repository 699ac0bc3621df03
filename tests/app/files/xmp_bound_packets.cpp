#include "xmp_bound_packets.h"

#include "files/xmp_packet_reading.h"
#include "files/xmp_packet_scan.h"

namespace vornel::test {

namespace {

using bridge::xmp::deepestElement;
using bridge::xmp::largestReadPacket;
using bridge::xmp::mostAttributeComparisons;
using bridge::xmp::mostAttributesPerElement;
using bridge::xmp::mostNamespacesInScope;

const QByteArray boundRdfOpen = "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">";

// What the marks add to a description that has neither: its declaration of
// the basic namespace, two attributes (three to the attributes it carries,
// one to the namespaces in scope); in bytes, with the longest flag.
constexpr int attributesOfMarks = 3;
const QByteArray bytesOfMarks = " xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"5\" xmp:Label=\"Rejected\"";

// One description that carries rdf:about, xmlns:dc and `attributes`, after
// `beside` (elements beside rdf:RDF); with its own, three namespaces are in
// scope on it.
constexpr int boundHeadNamespaces = 3;
constexpr int descriptionOwnAttributes = 2;
QByteArray describedPacket(const QByteArray &attributes, const QByteArray &beside = {}) {
  return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">" +
         beside + boundRdfOpen + "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"" +
         attributes + "></rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";
}

QByteArray numberedAttributes(QByteArrayView stem, int count) {
  QByteArray attributes;
  for (int i = 0; i < count; ++i) attributes += ' ' + stem.toByteArray() + QByteArray::number(i) + "=\"v\"";
  return attributes;
}

// A description carrying `count` attributes in all.
QByteArray attributesPacket(int count) {
  return describedPacket(numberedAttributes("dc:a", count - descriptionOwnAttributes));
}

// `count` namespaces in scope at the description.
QByteArray namespacesPacket(int count) {
  QByteArray declarations;
  for (int i = 0; i < count - boundHeadNamespaces; ++i)
    declarations += " xmlns:p" + QByteArray::number(i) + "=\"urn:p" + QByteArray::number(i) + '"';
  return describedPacket(declarations);
}

qint64 comparisonsOf(qint64 attributes) { return attributes * (attributes - 1) / 2; }

// Elements whose attributes ask for `comparisons` comparisons in all: as
// many of the most attributes as fit, then fewer. The bound counts them
// wherever they stand; beside rdf:RDF rather than properties in the
// description, they are no tens of thousands of properties for exiv2 to
// hold, which takes it seconds.
QByteArray comparisonsPacket(qint64 comparisons) {
  QByteArray beside;
  for (int element = 0; comparisons > 0; ++element) {
    int attributes = mostAttributesPerElement;
    while (comparisonsOf(attributes) > comparisons) --attributes;
    comparisons -= comparisonsOf(attributes);
    const QByteArray name = "w:w" + QByteArray::number(element);
    beside += '<' + name + numberedAttributes("w:a", attributes) + "/>";
  }
  return describedPacket({}, "<w:beside xmlns:w=\"urn:w\">" + beside + "</w:beside>");
}

// rdf:RDF, without a description, as the element `depth` levels deep.
QByteArray depthPacket(int depth) {
  // x:xmpmeta and rdf:RDF are two of the levels.
  const int wrappers = depth - 2;
  return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><w:a xmlns:w=\"urn:w\">" + QByteArray("<w:a>").repeated(wrappers - 1) +
         boundRdfOpen + "</rdf:RDF>" + QByteArray("</w:a>").repeated(wrappers) + "</x:xmpmeta>";
}

// `size` bytes, the most of them in one long property.
QByteArray sizePacket(qsizetype size) {
  const QByteArray empty = describedPacket(" dc:source=\"\"");
  return describedPacket(" dc:source=\"" + QByteArray(size - empty.size(), 'x') + '"');
}

}  // namespace

QList<BoundPacket> packetsAtBoundsWhenMarked() {
  return {
      {"attributes", attributesPacket(mostAttributesPerElement - attributesOfMarks)},
      {"namespaces", namespacesPacket(mostNamespacesInScope - 1)},
      {"comparisons of attributes",
       comparisonsPacket(mostAttributeComparisons - comparisonsOf(descriptionOwnAttributes + attributesOfMarks))},
      {"depth", depthPacket(deepestElement - 1)},
      {"size", sizePacket(largestReadPacket - bytesOfMarks.size())},
  };
}

QList<BoundPacket> packetsAtBoundsUnmarked() {
  return {
      {"attributes", attributesPacket(mostAttributesPerElement)},
      {"namespaces", namespacesPacket(mostNamespacesInScope)},
      {"comparisons of attributes",
       comparisonsPacket(mostAttributeComparisons - comparisonsOf(descriptionOwnAttributes))},
      {"depth", depthPacket(deepestElement)},
      {"size", sizePacket(largestReadPacket)},
  };
}

}  // namespace vornel::test
