#pragma once

// The XMP packet of a JPEG file: the one APP1 segment that starts with the
// XMP namespace name. Extended XMP (its own APP1 segments) is left alone.

#include "files/mark_write.h"

#include <QByteArrayView>

namespace vornel::bridge::jpeg {

// The packet a segment holds at most: a segment's length field counts
// itself and the namespace name too.
inline constexpr qsizetype largestXmpPacket = 0xFFFF - 2 - 29;

// The file's packet, empty when it has none; unreadableMetadata when the
// segments before the image data cannot be followed or more than one holds a
// packet.
MarkBytes xmpPacket(QByteArrayView jpeg);

// The file with `packet` as its XMP segment, in place of the old one or, when
// there is none, after the leading JFIF and Exif segments; every other byte
// is copied as it was, but for the first image's size in a multi-picture
// index behind a packet that changes length. metadataTooLarge when the
// packet does not fit a segment, or would change length after a
// multi-picture index, whose offsets to the images that follow it would
// then miss them.
MarkBytes withXmpPacket(QByteArrayView jpeg, QByteArrayView packet);

}  // namespace vornel::bridge::jpeg
