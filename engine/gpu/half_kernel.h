#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "gpu/half.h"

namespace vornel {

// The row kernels' conversions. With the compiler's half type they become a
// single instruction in the clones built for processors with half-float
// support; compilers without one (the fuzzing one) use the hand conversions,
// which here also make NaNs quiet and keep their payload as the processor's
// instructions do, so that every value converts to the same bits whichever
// compiler built the engine.

inline float widen_half_by_hand(HalfBits half) {
  const float value = half_to_float(half);
  const bool nan = (half & 0x7c00u) == 0x7c00u && (half & 0x03ffu) != 0;
  return nan ? std::bit_cast<float>(std::bit_cast<std::uint32_t>(value) | 0x00400000u) : value;
}

inline HalfBits narrow_to_half_by_hand(float value) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  if ((bits & 0x7fffffffu) > 0x7f800000u)
    return static_cast<HalfBits>(((bits >> 16) & 0x8000u) | 0x7e00u | ((bits >> 13) & 0x03ffu));
  return float_to_half(value);
}

#if defined(__FLT16_MANT_DIG__)
#define VORNEL_HAS_FLOAT16 1
[[gnu::always_inline]] inline float widen_half(HalfBits half) {
  return static_cast<float>(std::bit_cast<_Float16>(half));
}
[[gnu::always_inline]] inline HalfBits narrow_to_half(float value) {
  return std::bit_cast<HalfBits>(static_cast<_Float16>(value));
}
#else
[[gnu::always_inline]] inline float widen_half(HalfBits half) { return widen_half_by_hand(half); }
[[gnu::always_inline]] inline HalfBits narrow_to_half(float value) { return narrow_to_half_by_hand(value); }
#endif

// One Rgba16Float texel as four floats and back: a single conversion
// instruction each way on processors with half-float support.
using Float4 = float __attribute__((vector_size(16)));

#if defined(VORNEL_HAS_FLOAT16)
using Half4 = _Float16 __attribute__((vector_size(8)));

[[gnu::always_inline]] inline Float4 widen_texel(const HalfBits *texel) {
  Half4 halves;
  std::memcpy(&halves, texel, sizeof halves);
  return __builtin_convertvector(halves, Float4);
}

[[gnu::always_inline]] inline void narrow_texel(Float4 value, HalfBits *texel) {
  const Half4 halves = __builtin_convertvector(value, Half4);
  std::memcpy(texel, &halves, sizeof halves);
}
#else
[[gnu::always_inline]] inline Float4 widen_texel(const HalfBits *texel) {
  return Float4{widen_half(texel[0]), widen_half(texel[1]), widen_half(texel[2]), widen_half(texel[3])};
}

[[gnu::always_inline]] inline void narrow_texel(Float4 value, HalfBits *texel) {
  for (int ch = 0; ch < 4; ++ch) texel[ch] = narrow_to_half(value[ch]);
}
#endif

}  // namespace vornel
