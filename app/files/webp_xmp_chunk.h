#pragma once

// The XMP packet of a WebP file: its "XMP " chunk, which readers look for
// only when the extended header (VP8X) says there is one.

#include "files/mark_write.h"

#include <QByteArrayView>

namespace vornel::bridge::webp {

// The file's packet, empty when it has none; unreadableMetadata when its
// chunks cannot be followed or more than one holds a packet.
MarkBytes xmpPacket(QByteArrayView file);

// The file with `packet` in its XMP chunk, in place of the old one or, when
// there is none, as a new last chunk, and flagged in the extended header (a
// simple file gets one, sized from its bitstream); every other chunk is
// copied as it was.
MarkBytes withXmpPacket(QByteArrayView file, QByteArrayView packet);

}  // namespace vornel::bridge::webp
