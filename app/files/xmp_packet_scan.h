#pragma once

// The markup of an XMP packet followed by its bytes in one linear pass:
// start and end tags with their attributes, everything else stepped over.
// Both the reading of a packet and the edit of one stand on it. Its bounds
// on the packet's shape make every later step cost what the bytes cost: the
// XML reader behind the reading takes time that grows with the square of an
// element's attributes and with the namespaces in scope at each name, so a
// packet past them is refused before it is read at all. The reading of a
// packet's marks judges them on the packet as its marks will make it
// (xmp_metadata.cpp), so that one that reads can always take them.

#include <QByteArray>
#include <QList>

namespace vornel::bridge::xmp {

// Far above what photo software writes (a history of masks nests a dozen
// levels deep; one description may hold a few hundred settings), and low
// enough that a packet of any shape within them reads in a small multiple
// of the time of a flat one of its size. The XML reader compares each
// attribute of an element with every other one: the comparisons a whole
// packet asks for are bounded too (one element of a thousand attributes asks
// for half a million).
inline constexpr int deepestElement = 64;
inline constexpr int mostAttributesPerElement = 1024;
inline constexpr int mostNamespacesInScope = 256;
inline constexpr qint64 mostAttributeComparisons = 16 * 1024 * 1024;

// [start, end) in the packet text.
struct Span {
  qsizetype start = 0;
  qsizetype end = 0;
};

struct Attribute {
  QByteArrayView name;
  Span whole;  // the name through the closing quote
  Span value;  // between the quotes
  char quote = '"';

  // `xmlns` or `xmlns:…`: a namespace declaration; its prefix, empty for
  // the default namespace.
  bool declaresNamespace() const;
  QByteArrayView declaredPrefix() const;
};

struct StartTag {
  QByteArrayView name;
  QList<Attribute> attributes;
  Span whole;
  qsizetype attributesEnd = 0;  // just after the last attribute, or the name
  bool selfClosing = false;
};

// What the walk has counted when an element starts, the element included:
// what the bounds above are judged on.
struct Tally {
  int depth = 0;                    // 1 for the root
  int namespacesInScope = 0;        // declarations on the element and the ones it stands in
  qint64 attributeComparisons = 0;  // in the packet so far
};

// The comparisons the XML reader makes among one element's attributes.
constexpr qint64 attributeComparisonsOf(qint64 attributes) { return attributes * (attributes - 1) / 2; }

// What a walk over the markup is told, in document order.
class MarkupVisitor {
 public:
  virtual ~MarkupVisitor() = default;
  // False stops the walk, which then fails.
  virtual bool startElement(const StartTag &tag, const Tally &tally) = 0;
  // The element that started last is closed: `endTag` is its end tag, or an
  // empty span just after a self-closing start tag.
  virtual void endElement(Span endTag) = 0;
};

// Walks the packet's markup, telling `visitor` (when given) of every element.
// False when the text is not well-formed as far as this walk can tell (tags
// that do not nest or cannot be followed, a document type), when it passes
// one of the bounds above, or when the visitor stops it.
bool walkMarkup(const QByteArray &text, MarkupVisitor *visitor = nullptr);

}  // namespace vornel::bridge::xmp
