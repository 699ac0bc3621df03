#pragma once

#include <QDateTime>

namespace vornel::test {

// The moment the account tests' clock reads, so that expiries fall exactly.
inline const QDateTime fixedNow(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);

}  // namespace vornel::test
