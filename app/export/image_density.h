#pragma once

// The resolution fields that exiv2 does not write: the density of a JPEG's
// JFIF header and the pHYs chunk of a PNG. Both work on the encoded bytes and
// leave everything else as they are.

#include <QByteArray>

#include <optional>

namespace vornel::exporting {

// The JPEG with its JFIF density set to `dpi` dots per inch (a JFIF header is
// put first when there is none); nothing when the bytes are no JPEG.
std::optional<QByteArray> withJfifDensity(const QByteArray &jpeg, qint64 dpi);

// The PNG with one pHYs chunk, right after its header, saying `dpi` in pixels
// per metre; nothing when the bytes are no PNG.
std::optional<QByteArray> withPngDensity(const QByteArray &png, qint64 dpi);

}  // namespace vornel::exporting
