#pragma once

// Where a JPEG's header segments end: everything before is metadata and
// tables, everything from there on is the compressed image.

#include <QByteArrayView>

#include <optional>

namespace vornel::exporting {

// The offset of the first start-of-scan marker; nothing when the bytes are no
// JPEG or end before a scan starts.
std::optional<qsizetype> jpegScanStart(QByteArrayView jpeg);

}  // namespace vornel::exporting
