#pragma once

// The marks in an XMP packet as this program reads it by itself, with an XML
// reader rather than the XMP toolkit. The toolkit refuses packets that are
// well-formed XML but give one property twice in a description, as an older
// release of a widely used editor wrote them into a great many photos; the
// marks of such a photo are read, and their edits checked, here.

#include "photos/photo_cull_state.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace vornel::bridge::xmp {

// A packet's marks, and the rest of it in a form that shows any change.
struct PacketContent {
  // The texts of xmp:Rating and xmp:Label, as attributes of a top-level
  // rdf:Description or as property elements in it; the last one wins.
  std::optional<QString> rating;
  std::optional<QString> label;
  // Everything but the marks, in order: elements and attributes by namespace
  // and name, text, comments and processing instructions. White space
  // between elements and namespace declarations hold no metadata and are
  // left out.
  QStringList besideMarks;

  library::PhotoCullState cull() const;
};

// Nothing when the text is not well-formed XML with namespaces, has a
// document type, or holds no rdf:RDF element.
std::optional<PacketContent> readPacketText(const QByteArray &packet);

}  // namespace vornel::bridge::xmp
