#pragma once

// Cull marks in XMP through exiv2: inside photo files, and for sidecars that
// hold their marks in a form that plain attribute editing cannot reach.

#include "library/photo_cull_state.h"

#include <QString>

#include <optional>

namespace vornel::bridge::xmp {

// The marks in a photo file's own XMP; unmarked when the file or its
// metadata cannot be read.
library::PhotoCullState readEmbedded(const QString &photoPath);
// The same, but nothing when the file or its metadata cannot be read.
std::optional<library::PhotoCullState> tryReadEmbedded(const QString &photoPath);

// The photo file with the marks in its XMP and every other byte of image data
// as it was; nothing when exiv2 cannot read or write this kind of file.
std::optional<QByteArray> withEmbeddedMarks(const QByteArray &photoBytes,
                                            const library::PhotoCullState &cull);

// An XMP packet re-serialised by the XMP toolkit with the marks set as
// double-quoted attributes; nothing when the text is not an XMP packet.
std::optional<QString> rewritePacketWithMarks(const QString &packet,
                                              const library::PhotoCullState &cull);

}  // namespace vornel::bridge::xmp
