/*
 * Rounds a double to qint64, testing for NaN first because the clamp would let it through.
 */
#include "kit/whole_number.h"

#include <algorithm>
#include <cmath>

namespace vornel::kit {

qint64 roundedWhole(double value) {
  if (std::isnan(value)) return 0;
  return std::llround(std::clamp(value, -1e15, 1e15));
}

}  // namespace vornel::kit
