#pragma once

// The text side of XMP rating sidecars: the packet written for a new sidecar,
// and the values of its marks.

#include "photos/photo_cull_state.h"

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

namespace vornel::bridge::xmp {

// The packet of a new sidecar, stamped with `now` as its metadata date.
QString createXmpContent(const library::PhotoCullState &cull, const QDateTime &now);

// RFC 3339 without fractional seconds, in `moment`'s own offset ("Z" for zero).
QString rfc3339Timestamp(const QDateTime &moment);

// An optional sign and ASCII digits, fitting a signed 64-bit integer.
std::optional<qint64> parseXmpInteger(QStringView text);

// The flag a label names; colour labels and anything else are no flag.
library::CullFlag cullFlagFromLabel(QStringView label);

// The label to store for `flag` over the file's current label, or nothing when
// the current label must stay: "no flag" only clears our own Pick or Rejected,
// never a colour label another program set.
std::optional<QString> labelToStore(library::CullFlag flag, const std::optional<QString> &currentLabel);

}  // namespace vornel::bridge::xmp
