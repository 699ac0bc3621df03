#pragma once

#include <bit>
#include <cstdint>

namespace vornel {

// Rgba16Float planes store IEEE binary16 bit patterns. These are the scalar
// conversions (round to nearest even, overflow to infinity); hot loops use the
// vectorised ones of the kernels that need them.
using HalfBits = std::uint16_t;

inline HalfBits float_to_half(float value) {
  return std::bit_cast<HalfBits>(static_cast<_Float16>(value));
}

inline float half_to_float(HalfBits bits) {
  return static_cast<float>(std::bit_cast<_Float16>(bits));
}

}  // namespace vornel
