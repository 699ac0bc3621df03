#pragma once

// Where properties of the XMP basic namespace stand in a packet and where a
// new one goes, read in one walk over its markup, and the edits of its text
// that set them. The edit of a packet (xmp_packet_edit.h) makes them; the
// judging of a packet as its marks will leave it only measures them, on the
// layout as they would leave it, and never makes that packet.

#include "files/xmp_packet_scan.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace vornel::bridge::xmp {

// A top-level rdf:Description: its start tag, where it stands among the
// bounds on a packet's shape, and what edits add to it.
struct Description {
  QByteArrayView name;
  qsizetype attributesEnd = 0;  // just after its last attribute, or its name
  qsizetype end = 0;            // just after its start tag
  bool selfClosing = false;
  // The white space before its last attribute where that stands on a line
  // of its own, which new attributes take too; else empty, and a space
  // goes before them.
  Span lineBreakGap;
  // A prefix bound to the basic namespace where the description stands:
  // `xmp` when it is one, else the one bound last.
  std::optional<QByteArrayView> basicPrefixInScope;
  int depth = 0;
  int attributes = 0;
  int namespacesInScope = 0;
  // The most namespaces in scope on it or on any element inside it.
  int mostNamespacesWithin = 0;
  // Added by edits: attributes, namespace declarations and property
  // elements; `added` where an edit adds the description itself.
  int addedAttributes = 0;
  int addedNamespaces = 0;
  int addedElements = 0;
  bool added = false;
};

// One place where a property stands.
struct Occurrence {
  bool element = false;  // a property element, else an attribute of the description
  // An attribute's value between its quotes; an element's content, or for an
  // empty element written as one tag, the tag from the end of its name.
  Span value;
  char quote = '"';
  QByteArrayView elementName;
  bool selfClosing = false;
  // An element with elements inside: a structure, which a text would lose.
  bool structured = false;
};

// The top-level descriptions of a packet, where the properties asked for
// stand on them, the prefixes the packet binds, and what its shape asks of
// the bounds. Its names are views into the packet's text.
struct Layout {
  QList<Description> descriptions;
  // Where each property asked for stands, in the order they were asked for.
  QList<QList<Occurrence>> occurrences;
  // Bound to the basic namespace anywhere, in the order they are first met.
  QList<QByteArrayView> basicPrefixes;
  // Bound to another namespace anywhere.
  QSet<QByteArrayView> otherPrefixes;
  // The default namespace is the basic one somewhere.
  bool basicAsDefault = false;
  // Just inside the first rdf:RDF that can take a new description, with
  // how deep it stands, the namespaces in scope there and the prefix bound
  // to the basic namespace there, as a description's.
  std::optional<qsizetype> rdfContent;
  int rdfDepth = 0;
  int rdfNamespacesInScope = 0;
  std::optional<QByteArrayView> rdfBasicPrefix;
  qint64 attributeComparisons = 0;
};

// `text` in place of the bytes `replaced`.
struct TextEdit {
  Span replaced;
  QByteArray text;

  qsizetype growth() const { return text.size() - (replaced.end - replaced.start); }
};

// The packet's layout for the properties `localNames` of the basic
// namespace; nothing when the text cannot be followed as XML
// (xmp_packet_scan.h) or has a character or entity reference in a namespace
// name.
std::optional<Layout> layoutOf(const QByteArray &text, const QList<QByteArrayView> &localNames);

// The edit of `text` that sets the property `localNames[property]` to
// `value`, as withBasicProperty makes it, noted in `layout` as far as where
// a further new property goes and the bounds on the packet's shape go.
// Nothing when the packet holds the property more than once or with a
// structure in it, or has no place or prefix for it. An edit noted in the
// layout is not in `text`: one planned after it is only to be measured.
std::optional<TextEdit> propertyEdit(const QByteArray &text, Layout &layout, int property, QByteArrayView localName,
                                     const QString &value);

// Whether the packet, with the edits noted in its layout, stays within
// every bound on its shape (xmp_packet_scan.h).
bool withinShapeBounds(const Layout &layout);

// The start of the white space that ends at `at`.
qsizetype spaceBefore(const QByteArray &text, qsizetype at);

}  // namespace vornel::bridge::xmp
