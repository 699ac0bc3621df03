#pragma once

// Cull marks in XMP through exiv2: read from and written into photo files,
// and every edit of an existing packet checked against the XMP toolkit.

#include "files/mark_write.h"
#include "photos/photo_cull_state.h"

#include <QString>

#include <optional>
#include <variant>

namespace vornel::bridge::xmp {

// The marks in a photo file's own XMP; unmarked when the file or its
// metadata cannot be read.
library::PhotoCullState readEmbedded(const QString &photoPath);
// The same, but nothing when the file or its metadata cannot be read.
std::optional<library::PhotoCullState> tryReadEmbedded(const QString &photoPath);

// The photo file with the marks in its XMP and every other byte of image data
// as it was; otherwise why not: exiv2 cannot write this kind of file, or the
// file's metadata cannot be read (its XMP is never replaced by a new packet).
std::variant<QByteArray, MarkWriteFailure> withEmbeddedMarks(const QByteArray &photoBytes,
                                                             const library::PhotoCullState &cull);

// An existing XMP packet with the marks set as double-quoted attributes and
// every other byte as it was; nothing when the XMP toolkit cannot read the
// packet, or when the edit would change anything but the marks.
std::optional<QByteArray> packetWithMarks(const QByteArray &packet, const library::PhotoCullState &cull);

}  // namespace vornel::bridge::xmp
