#pragma once

// Packets at each bound on a packet's size (files/xmp_packet_reading.h) and
// shape (files/xmp_packet_scan.h). None holds a mark or binds the XMP basic
// namespace, so that marks add a namespace declaration and two attributes to
// its description, or a description of their own where it has none.

#include <QByteArray>
#include <QList>

namespace vornel::test {

struct BoundPacket {
  const char *name;
  QByteArray packet;
};

// At each bound once a rating and the longest flag are written into them:
// the largest packets of their shapes that read.
QList<BoundPacket> packetsAtBoundsWhenMarked();

// At each bound as they stand, with no room left for the marks.
QList<BoundPacket> packetsAtBoundsUnmarked();

}  // namespace vornel::test
