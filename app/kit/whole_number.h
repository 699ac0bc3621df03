#pragma once

#include <QtGlobal>

namespace vornel::kit {

// A value rounded to a whole number, halves away from zero. It saturates at
// ±1e15 before the conversion, so any value converts without overflow; a
// value that is not a number gives 0. Callers that must show such a value
// differently test it first.
qint64 roundedWhole(double value);

}  // namespace vornel::kit
