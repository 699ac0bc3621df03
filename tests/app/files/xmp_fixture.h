#pragma once

#include <QByteArray>

#include <map>
#include <string>

namespace vornel::test {

// A packet as photo software leaves it: keywords (a bag), hierarchical
// keywords, a description in two languages, GPS position, an editing history
// (a sequence of structures), Photoshop fields, a namespace of its own and a
// qualifier; in a packet wrapper with `padding` spaces between two line
// breaks before its trailer. `marks` goes into the start tag of the
// description that declares the xmp prefix (say `xmp:Rating="1"`),
// `markElements` among its property elements.
QByteArray richXmpPacket(const QByteArray &marks = {}, const QByteArray &markElements = {}, qsizetype padding = 2000);

// The packet of `richXmpPacket` with one property given twice, which the XMP
// toolkit refuses to read ("Duplicate property").
QByteArray xmpPacketWithDuplicateProperty();

// Every property of the packet as exiv2 reads it but xmp:Rating and
// xmp:Label, by key: its type and value. Fails the running test unless the
// packet reads.
std::map<std::string, std::string> propertiesBesideMarks(const QByteArray &packet);

// Fails the running test unless both packets read, and every property of
// `before` other than xmp:Rating and xmp:Label is in `after` with the same
// value, and `after` has no others but those two.
void expectSamePropertiesBesideMarks(const QByteArray &before, const QByteArray &after);

// The JPEG with `packet` as its XMP segment, placed right after the start
// of image marker, byte for byte.
QByteArray jpegWithXmpSegment(const QByteArray &jpeg, const QByteArray &packet);

}  // namespace vornel::test
