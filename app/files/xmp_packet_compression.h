#pragma once

// XMP packets a file holds compressed (a PNG's zTXt, or iTXt with its
// compression flag). A few hundred bytes on disk can inflate to gigabytes:
// no packet is unpacked past a bound far above any real one, so that such a
// file costs no more time or memory than an ordinary one.

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace vornel::bridge::xmp {

// The most a packet may hold once unpacked; anything larger is no packet
// this program reads (nor will any other: the metadata library refuses far
// smaller ones).
inline constexpr qsizetype largestUnpackedPacket = 4 * 1024 * 1024;

// The text of a zlib stream; nothing when the stream is damaged or holds
// more than largestUnpackedPacket bytes, which are then never all unpacked.
// An empty stream holds an empty text.
std::optional<QByteArray> inflatedPacket(QByteArrayView stream);

// The packet as a zlib stream, compressed as tightly as zlib can, so that a
// compressed packet rewritten with new marks grows by little more than the
// marks; nothing when zlib fails.
std::optional<QByteArray> deflatedPacket(QByteArrayView packet);

}  // namespace vornel::bridge::xmp
