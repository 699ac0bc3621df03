#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "gpu/half.h"
#include "gpu/half_kernel.h"

namespace vornel {
namespace {

// The value of a binary16 pattern, decoded from the format's definition.
double half_value(std::uint32_t bits) {
  const double sign = (bits & 0x8000u) ? -1.0 : 1.0;
  const int exponent = static_cast<int>((bits >> 10) & 0x1fu);
  const double mantissa = bits & 0x3ffu;
  if (exponent == 0x1f) return mantissa == 0 ? sign * INFINITY : NAN;
  if (exponent == 0) return sign * std::ldexp(mantissa, -24);
  return sign * std::ldexp(1024.0 + mantissa, exponent - 25);
}

TEST(Half, EveryPatternDecodesToItsValueAndEncodesBack) {
  for (std::uint32_t bits = 0; bits <= 0xffffu; ++bits) {
    const float value = half_to_float(static_cast<HalfBits>(bits));
    const double expected = half_value(bits);
    if (std::isnan(expected)) {
      EXPECT_TRUE(std::isnan(value)) << bits;
      EXPECT_TRUE(std::isnan(half_to_float(float_to_half(value)))) << bits;
      continue;
    }
    ASSERT_EQ(static_cast<double>(value), expected) << bits;
    ASSERT_EQ(float_to_half(value), bits) << bits;
  }
}

// Between two neighbouring halves a float rounds to the nearer one, and a
// tie to the one with an even last bit; past the largest half it overflows
// to infinity. Subnormals, the normal boundary and the top are all crossed.
TEST(Half, FloatsRoundToTheNearestHalfTiesToEven) {
  for (std::uint32_t low = 0; low < 0x7c00u; ++low) {
    const std::uint32_t high = low + 1;
    // Above the largest half the next step would be 2^16.
    const double high_value = high == 0x7c00u ? 65536.0 : half_value(high);
    const double midpoint = (half_value(low) + high_value) / 2;
    const auto tie = static_cast<float>(midpoint);
    ASSERT_EQ(static_cast<double>(tie), midpoint) << low;
    const std::uint32_t even = (low & 1u) ? high : low;
    for (const float sign : {1.0f, -1.0f}) {
      const std::uint32_t sign_bit = sign < 0 ? 0x8000u : 0u;
      const float above = std::nextafter(tie, std::numeric_limits<float>::infinity());
      const float below = std::nextafter(tie, 0.0f);
      EXPECT_EQ(float_to_half(sign * tie), even | sign_bit) << low;
      EXPECT_EQ(float_to_half(sign * above), high | sign_bit) << low;
      EXPECT_EQ(float_to_half(sign * below), low | sign_bit) << low;
    }
  }
}

TEST(Half, WhatNoHalfHoldsBecomesInfinityZeroOrNaN) {
  struct Case {
    float value;
    HalfBits expected;
  };
  const Case cases[] = {
      {1e9f, 0x7c00},
      {-1e9f, 0xfc00},
      {std::numeric_limits<float>::infinity(), 0x7c00},
      {-std::numeric_limits<float>::infinity(), 0xfc00},
      {1e-9f, 0x0000},
      {-1e-9f, 0x8000},
      {std::numeric_limits<float>::denorm_min(), 0x0000},
  };
  for (const Case &c : cases) EXPECT_EQ(float_to_half(c.value), c.expected) << c.value;
  const HalfBits nan = float_to_half(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(nan & 0x7c00u, 0x7c00u);
  EXPECT_NE(nan & 0x03ffu, 0u);
}

// Builds without a compiler half type convert by hand in the row kernels;
// both must give the same bits, NaN payloads included, or a picture would
// depend on the compiler that built it.
TEST(Half, HandConversionsGiveTheCompilersBits) {
#if defined(VORNEL_HAS_FLOAT16)
  for (std::uint32_t bits = 0; bits <= 0xffffu; ++bits) {
    const auto half = static_cast<HalfBits>(bits);
    ASSERT_EQ(std::bit_cast<std::uint32_t>(widen_half_by_hand(half)), std::bit_cast<std::uint32_t>(widen_half(half)))
        << bits;
    // The neighbours of each half's value cross every rounding boundary.
    const float value = widen_half(half);
    for (const float f : {value, std::nextafter(value, INFINITY), std::nextafter(value, -INFINITY)}) {
      ASSERT_EQ(narrow_to_half_by_hand(f), narrow_to_half(f)) << std::bit_cast<std::uint32_t>(f);
    }
  }
  // A spread of every float exponent and mantissa, NaN payloads included.
  for (std::uint64_t bits = 0; bits <= 0xffffffffu; bits += 4093) {
    const float f = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    ASSERT_EQ(narrow_to_half_by_hand(f), narrow_to_half(f)) << bits;
  }
#else
  GTEST_SKIP() << "this compiler has no half type to compare with";
#endif
}

}  // namespace
}  // namespace vornel
