#pragma once

// The resolution fields that exiv2 does not write: the density of a JPEG's
// JFIF header, the pHYs chunk of a PNG and a TIFF's own resolution tags
// (exiv2 keeps a TIFF's image tags as the file has them). All work on the
// encoded bytes and leave everything else as it is.

#include <QByteArray>

#include <optional>

namespace vornel::exporting {

// The JPEG with its JFIF density set to `dpi` dots per inch (a JFIF header is
// put first when there is none); nothing when the bytes are no JPEG.
std::optional<QByteArray> withJfifDensity(const QByteArray &jpeg, qint64 dpi);

// The PNG with one pHYs chunk, right after its header, saying `dpi` in pixels
// per metre; nothing when the bytes are no PNG.
std::optional<QByteArray> withPngDensity(const QByteArray &png, qint64 dpi);

// The TIFF with XResolution and YResolution `dpi`/1 and ResolutionUnit 2 in
// its first directory; nothing when the bytes are no classic TIFF. The
// directory is written anew at the end of the file, so no image data moves.
std::optional<QByteArray> withTiffResolution(const QByteArray &tiff, qint64 dpi);

}  // namespace vornel::exporting
