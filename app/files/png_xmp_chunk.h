#pragma once

// The XMP packet of a PNG file: the iTXt chunk with the keyword
// "XML:com.adobe.xmp", or the older text chunk "Raw profile type xmp" (a hex
// dump, as ImageMagick writes it), which metadata readers take for the same.

#include "files/mark_write.h"

#include <QByteArrayView>

namespace vornel::bridge::png {

// The file's packet, empty when it has none; unreadableMetadata when its
// chunks cannot be followed, the packet's chunk cannot be decoded (or
// unpacks to more than any real packet holds, xmp_packet_compression.h), or
// more than one chunk holds a packet.
MarkBytes xmpPacket(QByteArrayView file);

// The file with `packet` in an iTXt chunk in place of the chunk that held
// the old one or, when there was none, right after the header chunk; every
// other chunk is copied as it was. The packet is compressed when the old one
// was, and only then.
MarkBytes withXmpPacket(QByteArrayView file, QByteArrayView packet);

}  // namespace vornel::bridge::png
