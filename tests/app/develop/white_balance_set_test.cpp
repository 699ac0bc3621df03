/*
 * Checks the choices behind the white-balance sliders without any widget: which detents lie in a
 * temperature range, which ranges a photo's facts lead to, and whether the RAW set is used at all.
 * Facts that cannot form a range are replaced, so that the lower limit never ends up above the
 * upper one.
 */
#include "develop/white_balance_set.h"

#include <gtest/gtest.h>

#include <limits>

namespace vornel::develop {
namespace {

// The two balances are fixed, since only the limits matter for the ranges.
bridge::RawWhiteBalanceMetaM meta(double minKelvin, double maxKelvin, double minTint = -150, double maxTint = 150) {
  return {{5200, 10}, {6100, -5}, minKelvin, maxKelvin, minTint, maxTint};
}

TEST(WhiteBalanceSetTest, DetentsAreThoseTheRangeHolds) {
  // Both ends belong to the range: 3200 to 6500 keeps the detents that lie exactly on them. A
  // range without a detent gives an empty list.
  const std::pair<kit::ValueRange, QList<double>> cases[] = {
      {{2000, 50000}, {3200, 5500, 6500}},
      {{4000, 6000}, {5500}},
      {{3200, 6500}, {3200, 5500, 6500}},
      {{7000, 9000}, {}},
  };
  for (const auto &[range, detents] : cases) EXPECT_EQ(kelvinDetents(range), detents) << range.lower;
}

TEST(WhiteBalanceSetTest, UnsoundFactsFallBackToTheSessionsRanges) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const RawWhiteBalanceRanges fallback{{2000, 50000}, {-150, 150}};
  // Only the first case is usable and passes through unchanged. The others have crossed limits in
  // temperature or tint, a limit that is not finite, or a temperature that is not above 0.
  const std::pair<bridge::RawWhiteBalanceMetaM, RawWhiteBalanceRanges> cases[] = {
      {meta(2500, 12000, -100, 100), {{2500, 12000}, {-100, 100}}},
      {meta(6000, 4000), fallback},
      {meta(2000, 50000, 10, -10), fallback},
      {meta(nan, 50000), fallback},
      {meta(2000, inf), fallback},
      {meta(0, 50000), fallback},
      {meta(-100, 50000), fallback},
  };
  for (const auto &[facts, ranges] : cases) {
    const RawWhiteBalanceRanges got = rawWhiteBalanceRanges(facts);
    EXPECT_EQ(got.kelvin, ranges.kelvin) << facts.minKelvin << " " << facts.maxKelvin;
    EXPECT_EQ(got.tint, ranges.tint) << facts.minTint << " " << facts.maxTint;
    EXPECT_LE(got.kelvin.lower, got.kelvin.upper);
  }
}

// Both conditions are needed, and each of the last two calls drops one.
TEST(WhiteBalanceSetTest, TheRawSetNeedsARawPhotoWithFacts) {
  EXPECT_TRUE(usesRawWhiteBalanceSet(true, meta(2000, 50000)));
  EXPECT_FALSE(usesRawWhiteBalanceSet(true, std::nullopt));
  EXPECT_FALSE(usesRawWhiteBalanceSet(false, meta(2000, 50000)));
}

}  // namespace
}  // namespace vornel::develop
