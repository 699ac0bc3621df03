#pragma once

#include <QString>
#include <QUuid>

namespace vornel::session {

// A fresh identifier for a history step or a version, in the standard
// upper-case UUID text the sidecars keep.
inline QString newRecordId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

}  // namespace vornel::session
