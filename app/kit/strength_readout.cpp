/*
 * Writes a strength as percentage text, bounded first so that llround's result fits its integer
 * type.
 */
#include "kit/strength_readout.h"

#include <algorithm>
#include <cmath>

namespace vornel::kit {

QString strengthReadout(double strength) {
  const double percent = std::clamp(strength * 100, -1e9, 1e9);
  return QString::number(std::llround(percent)) + u'%';
}

}  // namespace vornel::kit
