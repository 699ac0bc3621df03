/*
 * Pins down how control points become a cubic curve, and how the rgb, r, g and b curves become a
 * 256-entry table of four bytes per entry. The Interpolator tests check cleaned knots, tangents
 * and values between knots. The CurveTable tests then use an Interpolator as the reference for
 * what build_curve_lut writes, reading the table at entry × 4 + channel.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/edit_curves.h"

namespace vornel::edit {
namespace {

std::vector<CurvePoint> identity_points() { return {{0, 0}, {1, 1}}; }

TEST(Interpolator, ThreeRisingPointsGetLimitedCentredTangents) {
  const Interpolator curve({{0, 0}, {0.25f, 0.5f}, {1, 1}});
  ASSERT_EQ(curve.tangents().size(), 3u);
  EXPECT_NEAR(curve.tangents()[0], 2.0f, 1e-6);
  // The mean of the neighbouring slopes, (2 + 2/3) / 2 = 4/3; an end knot takes the slope of its
  // only segment.
  EXPECT_NEAR(curve.tangents()[1], 4.0f / 3.0f, 1e-6);
  EXPECT_NEAR(curve.tangents()[2], 2.0f / 3.0f, 1e-6);
  // x = 0.5 is a third of the way into the second segment, where the Hermite terms add up to (10 +
  // 4 + 7 − 1) / 27.
  EXPECT_NEAR(curve.eval(0.5f), 20.0f / 27.0f, 1e-6);
}

TEST(Interpolator, NonMonotoneDataOvershootsWithoutTheSignTest) {
  const Interpolator spike({{0, 0}, {0.5f, 1}, {0.6f, 0}});
  EXPECT_NEAR(spike.tangents()[0], 2.0f, 1e-5);
  EXPECT_NEAR(spike.tangents()[1], -4.0f, 1e-5);
  EXPECT_NEAR(spike.tangents()[2], -10.0f, 1e-5);
  float peak = 0;
  // Scans only the rising segment: the tangent of −4 at its end makes the cubic climb to about
  // 1.18 near x = 0.4 before it comes back to 1.
  for (int i = 0; i <= 500; ++i) peak = std::max(peak, spike.eval(static_cast<float>(i) / 1000.0f));
  EXPECT_NEAR(peak, 1.18f, 0.01f);

  const Interpolator hill({{0, 0}, {0.5f, 1}, {1, 0}});
  EXPECT_EQ(hill.tangents()[1], 0.0f);
  float hill_peak = 0;
  for (int i = 0; i <= 1000; ++i) hill_peak = std::max(hill_peak, hill.eval(static_cast<float>(i) / 1000.0f));
  EXPECT_FLOAT_EQ(hill_peak, 1.0f);
}

TEST(Interpolator, PointsAreCleanedBeforeUse) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The points end up sorted, x = 1.7 is clamped to 1, the NaN point is dropped, and of two points
  // 5e-7 apart the first one given stays.
  const Interpolator cleaned({{0.5f, 0.2f}, {0.5000005f, 0.9f}, {0, 0}, {1.7f, 1}, {0.3f, nan}});
  EXPECT_EQ(cleaned.knots(), (std::vector<float>{0, 0.5f, 1}));
  EXPECT_EQ(cleaned.values(), (std::vector<float>{0, 0.2f, 1}));

  const Interpolator single({{0.3f, 0.8f}});
  EXPECT_EQ(single.eval(0), 0.8f);
  EXPECT_EQ(single.eval(1), 0.8f);

  const Interpolator empty({});
  EXPECT_FLOAT_EQ(empty.eval(0.25f), 0.25f);

  const Interpolator late_start({{0.2f, 0.1f}, {1, 1}});
  EXPECT_EQ(late_start.eval(0), 0.1f);
  EXPECT_EQ(late_start.eval(0.2f), 0.1f);

  const Interpolator flat({{0, 0.3f}, {1, 0.3f + 5e-7f}});
  EXPECT_EQ(flat.tangents(), (std::vector<float>{0, 0}));
}

TEST(CurveTable, ChannelCurvesRunFirstAndTheMasterOnTheirResult) {
  Curves inverted;
  inverted.rgb = {{0, 1}, {1, 0}};
  const CurveTable table = build_curve_lut(inverted);
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(table[i * 4 + c], 255 - i) << i;
    EXPECT_EQ(table[i * 4 + 3], 255);
  }

  Curves lifted;
  lifted.rgb = {{0, 0}, {0.5f, 0.7f}, {1, 1}};
  lifted.r = {};
  lifted.g = {{0.3f, 0.8f}};
  const CurveTable lanes = build_curve_lut(lifted);
  const Interpolator master(lifted.rgb);
  for (int i = 0; i < 256; i += 17) {
    const float x = static_cast<float>(i) / 255.0f;
    EXPECT_EQ(lanes[i * 4 + 0], static_cast<int>(std::round(master.eval(x) * 255))) << i;
    // Green is 0.8 for any input, so this holds only if the master runs after it; the other order
    // would give 204 throughout.
    EXPECT_EQ(lanes[i * 4 + 1], static_cast<int>(std::round(master.eval(0.8f) * 255))) << i;
    EXPECT_EQ(lanes[i * 4 + 2], lanes[i * 4 + 0]) << i;
  }
}

TEST(CurveTable, ValuesAreClampedAndRoundedHalfAwayFromZero) {
  Curves spike;
  spike.rgb = {{0, 0}, {0.5f, 1}, {0.6f, 0}};
  const CurveTable clamped = build_curve_lut(spike);
  EXPECT_EQ(clamped[102 * 4], 255);  // x = 0.4, where the curve rises above 1

  Curves half;
  half.rgb = {{0, 0.5f}, {1, 0.5f}};
  EXPECT_EQ(build_curve_lut(half)[0], 128);

  EXPECT_TRUE(Curves{}.is_identity());
  Curves reversed;
  reversed.b = {{1, 1}, {0, 0}};
  // Identity is judged on the points in stored order, so the same two points reversed do not
  // count.
  EXPECT_FALSE(reversed.is_identity());
  reversed.b = identity_points();
  EXPECT_TRUE(reversed.is_identity());
}

}  // namespace
}  // namespace vornel::edit
