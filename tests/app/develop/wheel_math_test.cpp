/*
 * Checks the arithmetic behind a colour wheel: keyboard steps, the conversion between hue and
 * amount and a point on the disc, the choice of the axis an Alt drag holds, and the text readout.
 * Hues are degrees that wrap at 360, amounts are fractions that stop at their limits. The
 * functions are called with plain numbers and share no state.
 */
#include "develop/wheel_math.h"

#include <gtest/gtest.h>

namespace vornel::develop {
namespace {

using namespace WheelMath;

TEST(WheelMathTest, StepsWrapHueAndClampAmounts) {
  EXPECT_DOUBLE_EQ(nextHue(0, -1, 1), 359);
  EXPECT_DOUBLE_EQ(nextHue(359.5, +1, 1), 0.5);
  EXPECT_DOUBLE_EQ(nextHue(5, -1, 10), 355);
  // One step is 0.01, so 0.995 would become 1.005 and is held at 1.
  EXPECT_DOUBLE_EQ(nextSat(0.995, +1, 1), 1);
  EXPECT_DOUBLE_EQ(nextSat(0, -1, 1), 0);
  EXPECT_DOUBLE_EQ(nextLum(0.95, +1, 10), 1);
  EXPECT_DOUBLE_EQ(wrappedDegrees(-30), 330);
  // The short way round, across 0, and not the 340 degrees of the plain difference.
  EXPECT_DOUBLE_EQ(circularDiff(350, 10), 20);
}

TEST(WheelMathTest, PolarInvertsCartesianWithHueZeroAtTwelveClockwise) {
  struct Case {
    double hue;
    QPointF point;
  };
  // The y axis points down as on screen, so twelve o'clock is at -50.
  const Case cases[] = {{0, {0, -50}}, {90, {50, 0}}, {180, {0, 50}}, {270, {-50, 0}}};
  for (const Case &c : cases) {
    const QPointF p = cartesian(c.hue, 1, 50);
    EXPECT_NEAR(p.x(), c.point.x(), 1e-9);
    EXPECT_NEAR(p.y(), c.point.y(), 1e-9);
    const auto [hue, sat] = polar(p.x(), p.y(), 50);
    EXPECT_NEAR(hue, c.hue, 1e-9);
    EXPECT_NEAR(sat, 1, 1e-12);
  }
  EXPECT_DOUBLE_EQ(polar(0, -200, 50).second, 1);   // outside the disc the amount stays 1
  EXPECT_DOUBLE_EQ(polar(0, -0.5, 1).second, 0.5);  // a tiny wheel does not divide
}

TEST(WheelMathTest, LockIsTakenPastTheThresholdAndATieLocksTheHue) {
  const std::pair<double, double> anchor{100, 0.5};
  // Hue differences are measured against 180 degrees to compare them with amounts. Here both moved
  // by 0.03, too little to decide.
  EXPECT_EQ(resolveAxisLock(std::nullopt, anchor, 100 + 0.03 * 180, 0.53), std::nullopt);
  // The hue moved 0.1 and the amount 0.05. The axis that moved less is the one locked.
  EXPECT_EQ(resolveAxisLock(std::nullopt, anchor, 100 + 0.1 * 180, 0.55), LockedAxis::Sat);
  EXPECT_EQ(resolveAxisLock(std::nullopt, anchor, 100, 0.6), LockedAxis::Hue);
  EXPECT_EQ(resolveAxisLock(std::nullopt, anchor, 100 + 0.25 * 180, 0.75), LockedAxis::Hue);  // a tie
  // A lock once taken stays, although only the amount has moved here.
  EXPECT_EQ(resolveAxisLock(LockedAxis::Sat, anchor, 100, 0.9), LockedAxis::Sat);
}

TEST(WheelMathTest, ReadoutsRoundAndLeaveTheHueOutWithoutAmount) {
  // 0.004 and 0.0004 both read S 0, yet only the first still shows its hue. 359.6 rounds to 360
  // and is written as 0°.
  const std::tuple<double, double, double, QString> cases[] = {
      {210, 0.25, -0.1, "210°  S 25  L -10"}, {210, 0, 0, "S 0  L +0"},           {0, 0.0004, 0, "S 0  L +0"},
      {210, 0.004, 0, "210°  S 0  L +0"},     {359.6, 0.25, 0, "0°  S 25  L +0"},
  };
  for (const auto &[hue, sat, lum, text] : cases) EXPECT_EQ(hslReadout(hue, sat, lum), text);
}

}  // namespace
}  // namespace vornel::develop
