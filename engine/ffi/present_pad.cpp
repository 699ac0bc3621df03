/*
 * Rounds in double and caps at UINT32_MAX before casting, as converting an out-of-range value is
 * undefined; 2.5 gives 3.
 */
#include "ffi/present_pad.h"

#include <cmath>

namespace vornel::ffi {

std::uint32_t present_pad(std::optional<float> pad) {
  if (!pad || !(*pad > 0.0f)) return 0;
  const double rounded = std::round(static_cast<double>(*pad));
  return rounded >= 4294967295.0 ? UINT32_MAX : static_cast<std::uint32_t>(rounded);
}

}  // namespace vornel::ffi
