#pragma once

// The marks in an XMP packet as this program reads it by itself, with an XML
// reader rather than the XMP toolkit. The toolkit keeps one registry of
// namespace prefixes for the whole process, which every packet it reads may
// change, so that how it reads one file depends on what was read before; it
// also refuses packets that are well-formed XML but give one property twice
// in a description, as an older release of a widely used editor wrote them
// into a great many photos. Here a packet's marks depend on its bytes alone:
// every packet is read, and every edit of one checked, by this reader.

#include "photos/photo_cull_state.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace vornel::bridge::xmp {

// The largest packet, or sidecar, that is read at all: far above what photo
// software writes (a long editing history makes a few megabytes), and small
// enough to read in a fraction of a second. A larger one reads as
// unreadable, at once.
inline constexpr qsizetype largestReadPacket = 16 * 1024 * 1024;

// The stars a rating's text stands for: a whole number, written as an
// integer or a real ("2", "+2", "2.0"), clamped to 0…5. Anything else (a
// fraction, no number, a number too large to read) has none.
int starsOfRating(QStringView text);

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
  // Read only when asked for (readPacketText), to check an edit.
  QStringList besideMarks;
  // No mark has qualifiers or anything but text in it: a mark can be
  // rewritten as a plain attribute without losing anything.
  bool plainMarks = true;
  // Anything but the packet's wrappers and empty descriptions: a packet
  // without is replaced whole by one of the marks alone.
  bool holdsMetadata = false;

  library::PhotoCullState cull() const;
};

// Nothing when the text is not well-formed XML with namespaces, has a
// document type, or holds no rdf:RDF element.
std::optional<PacketContent> readPacketText(const QByteArray &packet);
// The same without `besideMarks`, for reading the marks alone.
std::optional<PacketContent> readPacketMarks(const QByteArray &packet);

}  // namespace vornel::bridge::xmp
