#pragma once

// The XMP packet of a photo file, found and replaced in the file's own
// framing: JPEG segments, PNG chunks, WebP's RIFF chunks. Rewriting a file
// through a metadata library re-encodes everything it models on the way
// (Exif, IPTC, their digests, other text chunks); here the packet's own
// segment or chunk is the only one that changes, and every other byte is
// copied as it was. Other formats are not written: TIFF-based files keep
// their packet among offsets that point all over the file.

#include "files/mark_write.h"

#include <QByteArrayView>

namespace vornel::bridge::xmp {

// The file's packet, empty when it has none; unsupportedFormat for a file of
// another format, unreadableMetadata when its framing cannot be followed.
MarkBytes embeddedPacket(QByteArrayView file);

// The file with `packet` as its XMP, in place of the old packet or where its
// format puts a new one.
MarkBytes withEmbeddedPacket(QByteArrayView file, QByteArrayView packet);

}  // namespace vornel::bridge::xmp
