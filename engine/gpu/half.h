#pragma once

#include <bit>
#include <cstdint>

namespace vornel {

// Rgba16Float planes store IEEE binary16 bit patterns. These are the scalar
// conversions (round to nearest even, overflow to infinity, NaN stays NaN);
// hot loops use the vectorised ones of the kernels that need them. They are
// written out rather than left to a compiler half type, which not every
// compiler we build with (the fuzzing one) offers on this processor.
using HalfBits = std::uint16_t;

inline HalfBits float_to_half(float value) {
  std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  const auto sign = static_cast<HalfBits>((bits >> 16) & 0x8000u);
  bits &= 0x7fffffffu;
  constexpr std::uint32_t kFloatInfinity = 0xffu << 23;
  constexpr std::uint32_t kHalfOverflow = (127u + 16u) << 23;   // 65536: rounds to infinity
  constexpr std::uint32_t kHalfNormalMin = (127u - 14u) << 23;  // 2^-14
  if (bits >= kHalfOverflow) return sign | (bits > kFloatInfinity ? 0x7e00u : 0x7c00u);
  if (bits < kHalfNormalMin) {
    // Subnormal halves: adding 0.5 shifts the value into the low mantissa
    // bits of a float whose last place is 2^-24, and the addition rounds
    // to nearest even as a half does.
    const float shifted = std::bit_cast<float>(bits) + 0.5f;
    return sign | static_cast<HalfBits>(std::bit_cast<std::uint32_t>(shifted) - std::bit_cast<std::uint32_t>(0.5f));
  }
  // Rebias the exponent and round the 13 dropped mantissa bits to nearest
  // even; a carry out of the mantissa correctly raises the exponent.
  const std::uint32_t odd = (bits >> 13) & 1u;
  bits += ((15u - 127u) << 23) + 0x0fffu + odd;
  return sign | static_cast<HalfBits>(bits >> 13);
}

inline float half_to_float(HalfBits half) {
  const std::uint32_t sign = static_cast<std::uint32_t>(half & 0x8000u) << 16;
  const std::uint32_t exponent = (half >> 10) & 0x1fu;
  const std::uint32_t mantissa = half & 0x03ffu;
  if (exponent == 0) {
    // Zero or subnormal: mantissa * 2^-24, exact in a float.
    const float magnitude = static_cast<float>(mantissa) * 0x1p-24f;
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(magnitude) | sign);
  }
  if (exponent == 0x1f) return std::bit_cast<float>(sign | 0x7f800000u | (mantissa << 13));
  return std::bit_cast<float>(sign | ((exponent + 112u) << 23) | (mantissa << 13));
}

}  // namespace vornel
