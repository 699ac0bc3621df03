#pragma once

#include <cstdint>

namespace vornel::ffi {

// The white balance of a RAW develop as kelvin × 100 and tint × 100, rounded
// half away from zero; balances that round alike share one develop.
struct RawWbKey {
  std::int32_t kelvin = 0;
  std::int32_t tint = 0;
  friend bool operator==(const RawWbKey &, const RawWbKey &) = default;
};

}  // namespace vornel::ffi
