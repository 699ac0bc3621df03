#pragma once

#include <QDateTime>
#include <QString>

namespace vornel::library {

// A day as the grid's date headers show it: the current locale's medium
// date without time ("Mar 14, 2024" in English (US)). Qt has no medium
// style, so ICU formats it.
QString gridDateText(const QDateTime &day);

}  // namespace vornel::library
