#pragma once

// Cull marks in photo files' own XMP and in sidecars: every packet read by
// the program's own reader (xmp_packet_reading.h), whatever was read before
// it, written in place, and every edit checked by reading it again. exiv2
// finds the packet in files of formats this program does not write, and
// checks that a rewritten file's packet is where other programs look.

#include "files/mark_write.h"
#include "photos/cull_change.h"
#include "photos/photo_cull_state.h"

#include <QString>

#include <optional>

namespace vornel::bridge::xmp {

// The marks in a photo file's own XMP; unmarked when the file or its
// metadata cannot be read.
library::PhotoCullState readEmbedded(const QString &photoPath);
// The same, but nothing when the file or its metadata cannot be read, or
// when the writer would refuse its packet (packetMarks).
std::optional<library::PhotoCullState> tryReadEmbedded(const QString &photoPath);

// The photo file with the change made to the marks of its XMP packet and
// every other byte as it was (xmp_container.h); otherwise why not: the
// format is not one whose packet can be replaced in place, the file's
// metadata cannot be read (its packet is not well-formed XML, or the file's
// framing cannot be followed: a packet is never replaced by a new one while
// it holds anything), or the packet with the marks would not fit. The result
// reads back as the change applied to the marks the file held.
MarkBytes withEmbeddedMarks(const QByteArray &photoBytes, const library::CullChange &change);

// An existing XMP packet with the change made to its marks in place
// (xmp_packet_edit.h) and every other byte as it was; nothing when
// packetMarks refuses the packet, or when the edit would change anything but
// the marks. Only a mark that changes is written: a flag leaves the rating
// property as the packet holds it ("2.0", "-1"), a rating the label. A
// packet that already holds the marks comes back as it was.
std::optional<QByteArray> packetWithMarks(const QByteArray &packet, const library::CullChange &change);

// The marks of a packet that stands by itself, as a sidecar holds it: in
// any form and under any prefix the XMP allows, over one description or
// several, read in one pass. Nothing when `packetWithMarks` would refuse
// the packet (it is not plain well-formed UTF-8 XML, or its marks cannot be
// edited in place, or it would be larger than largestReadPacket or past the
// bounds of xmp_packet_scan.h with any marks written into it): one
// judgement serves reading and writing, so that marks shown can be written
// back and read again, and a packet the writer refuses shows as unreadable
// rather than unmarked.
std::optional<library::PhotoCullState> packetMarks(const QByteArray &packet);

}  // namespace vornel::bridge::xmp
