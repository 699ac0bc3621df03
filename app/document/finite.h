#pragma once

#include <cmath>

namespace vornel::bridge {

// JSON has no NaN or infinity, so a value that is not finite is replaced
// where it enters a record that is stored or sent.
inline double finiteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

}  // namespace vornel::bridge
