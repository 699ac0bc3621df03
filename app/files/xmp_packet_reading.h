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
  // A digest of everything but the marks, in order: elements and attributes
  // by namespace and name, text, comments and processing instructions.
  // White space between elements, namespace declarations and descriptions
  // that hold nothing but the marks hold no metadata and are left out.
  // Made only when asked for (readPacketText), to check an edit.
  QByteArray besideMarks;
  // No mark has qualifiers or anything but text in it: a mark's text can be
  // rewritten without losing anything.
  bool plainMarks = true;

  library::PhotoCullState cull() const;
};

// A judge of a packet's shape that walks its markup as walkMarkup does
// (xmp_packet_scan.h), and may ask more of it.
using ShapeJudge = bool (*)(const QByteArray &packet);

// Nothing when the text is not UTF-8 (whatever its declaration says) or not
// well-formed XML with namespaces, has a document type, text beside the
// properties of a description, or no rdf:RDF element, or passes the bounds on
// its shape (xmp_packet_scan.h), which are checked before it is read: by
// `withinBounds` where given, else by walkMarkup. A walk that judges more
// than the bounds is the one walk before the reading.
std::optional<PacketContent> readPacketText(const QByteArray &packet, ShapeJudge withinBounds = nullptr);
// The same without `besideMarks`, for reading the marks alone.
std::optional<PacketContent> readPacketMarks(const QByteArray &packet, ShapeJudge withinBounds = nullptr);

}  // namespace vornel::bridge::xmp
