#pragma once

// Cull marks in photo files' own XMP: read through exiv2, written in place,
// and every edit of an existing packet checked against the XMP toolkit, or,
// for a well-formed packet the toolkit refuses, against the program's own
// reading of it (xmp_packet_reading.h).

#include "files/mark_write.h"
#include "photos/photo_cull_state.h"

#include <QString>

#include <optional>

namespace vornel::bridge::xmp {

// The marks in a photo file's own XMP; unmarked when the file or its
// metadata cannot be read. A packet the XMP toolkit refuses is read by the
// program itself.
library::PhotoCullState readEmbedded(const QString &photoPath);
// The same, but nothing when the file or its metadata cannot be read.
std::optional<library::PhotoCullState> tryReadEmbedded(const QString &photoPath);

// The photo file with the marks in its XMP packet and every other byte as it
// was (xmp_container.h); otherwise why not: the format is not one whose
// packet can be replaced in place, the file's metadata cannot be read (its
// packet is not well-formed XML, or the file's framing cannot be followed:
// a packet is never replaced by a new one while it holds anything), or the
// packet with the marks would not fit. The result reads back as `cull`.
MarkBytes withEmbeddedMarks(const QByteArray &photoBytes, const library::PhotoCullState &cull);

// An existing XMP packet with the marks set as double-quoted attributes and
// every other byte as it was; nothing when the XMP toolkit cannot read the
// packet, or when the edit would change anything but the marks.
std::optional<QByteArray> packetWithMarks(const QByteArray &packet, const library::PhotoCullState &cull);

// The marks of a packet that stands by itself, as a sidecar holds it, read as
// the XMP toolkit reads it: in any form and under any prefix the XMP allows.
// Nothing when `packetWithMarks` would refuse the packet (the toolkit cannot
// read it, or its marks cannot be edited in place): one judgement serves
// reading and writing, so that marks shown can be written back, and a packet
// the writer refuses shows as unreadable rather than unmarked.
std::optional<library::PhotoCullState> packetMarks(const QByteArray &packet);

}  // namespace vornel::bridge::xmp
