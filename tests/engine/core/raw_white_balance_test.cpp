#include "core/raw_white_balance.h"
#include "srgb_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vornel::raw {
namespace {

// XYZ → linear sRGB stands in for a camera: it responds positively to every
// black body between 2000 K and 50000 K.
using test::kCamXyz;
// A camera-to-RGB matrix with a well-defined inverse.
constexpr Matrix3 kRgbCam{{{1.6F, -0.5F, -0.1F}, {-0.2F, 1.5F, -0.3F}, {0.0F, -0.4F, 1.4F}}};
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(RawWhiteBalance, ClampedKeepsTheRangesAndNaN) {
  struct Case {
    float kelvin, tint, want_kelvin, want_tint;
  };
  for (const Case &c : {Case{1000, 300, 2000, 150}, Case{60000, -400, 50000, -150}, Case{5500, 12, 5500, 12}}) {
    EXPECT_EQ(RawWhiteBalance::clamped(c.kelvin, c.tint), (RawWhiteBalance{c.want_kelvin, c.want_tint}));
  }
  const RawWhiteBalance nan = RawWhiteBalance::clamped(kNaN, kNaN);
  EXPECT_TRUE(std::isnan(nan.kelvin));
  EXPECT_TRUE(std::isnan(nan.tint));
}

TEST(RawWhiteBalance, CoeffsAreNormalisedToGreenAndClampTheKelvin) {
  const auto at_2000 = coeffs_for_wb(2000, 0, kCamXyz);
  const auto at_1500 = coeffs_for_wb(1500, 0, kCamXyz);
  ASSERT_TRUE(at_2000 && at_1500);
  for (int c = 0; c < 3; ++c) EXPECT_EQ((*at_1500)[c], (*at_2000)[c]);
  EXPECT_EQ((*at_2000)[1], 1.0F);
  EXPECT_TRUE(std::isnan((*at_2000)[3]));
  // Warm light needs less red gain than blue gain.
  EXPECT_LT((*at_2000)[0], (*at_2000)[2]);
}

TEST(RawWhiteBalance, MagentaTintLowersTheGreenMultiplier) {
  const auto neutral = coeffs_for_wb(5000, 0, kCamXyz);
  const auto magenta = coeffs_for_wb(5000, 150, kCamXyz);
  ASSERT_TRUE(neutral && magenta);
  // Green drops to 0.65 of its tint-0 value; normalising by green then lifts red and blue.
  EXPECT_EQ((*magenta)[1], 1.0F);
  EXPECT_NEAR((*magenta)[0], (*neutral)[0] / 0.65F, 1e-5F);
  EXPECT_NEAR((*magenta)[2], (*neutral)[2] / 0.65F, 1e-5F);
}

TEST(RawWhiteBalance, NonPositiveResponseGivesNoMultipliers) {
  Matrix3 blind = kCamXyz;
  blind[2] = {0.0F, -1.0F, 0.0F};
  EXPECT_FALSE(coeffs_for_wb(5000, 0, blind));
}

TEST(RawWhiteBalance, EstimateRoundTripsKelvinAndTint) {
  struct Case {
    float kelvin, tint;
  };
  for (const Case &c :
       {Case{5000, 0}, Case{2000, 0}, Case{3200, 40}, Case{6500, -60}, Case{12000, 100}, Case{50000, 0}}) {
    const auto mul = coeffs_for_wb(c.kelvin, c.tint, kCamXyz);
    ASSERT_TRUE(mul);
    const RawWhiteBalance wb = estimate_wb_from_coeffs(kCamXyz, *mul);
    EXPECT_NEAR(wb.kelvin, c.kelvin, 50.0F) << c.kelvin;
    EXPECT_NEAR(wb.tint, c.tint, 1.0F) << c.kelvin;
  }
  // Exactly the multipliers of a candidate are that candidate.
  EXPECT_EQ(estimate_wb_from_coeffs(kCamXyz, *coeffs_for_wb(5000, 0, kCamXyz)), (RawWhiteBalance{5000, 0}));
}

TEST(RawWhiteBalance, EstimateFallsBackForUnusableMultipliers) {
  EXPECT_EQ(estimate_wb_from_coeffs(kCamXyz, {kInf, 1, 1.5F, 0}), (RawWhiteBalance{5500, 0}));
  EXPECT_EQ(estimate_wb_from_coeffs(kCamXyz, {2, 1, kNaN, 0}), (RawWhiteBalance{5500, 0}));
  // No kelvin gives multipliers: the search has no winner.
  EXPECT_EQ(estimate_wb_from_coeffs(Matrix3{}, {2, 1, 1.5F, 0}).kelvin, 5500.0F);
}

TEST(RawWhiteBalance, EstimateSkipsKelvinsTheCameraCannotSee) {
  // Blue responds only below about 3000 K; the search must skip the rest
  // and still land on the reachable candidate nearest the target.
  Matrix3 cam = kCamXyz;
  cam[2] = {0.0F, -0.15F, 1.0F};  // b = Z − 0.15: negative for warm light (small Z)
  const auto warm = coeffs_for_wb(2000, 0, cam);
  EXPECT_FALSE(warm);
  const auto cool = coeffs_for_wb(7000, 0, cam);
  ASSERT_TRUE(cool);
  EXPECT_NEAR(estimate_wb_from_coeffs(cam, *cool).kelvin, 7000.0F, 50.0F);
}

void expect_matrix_near(const WbMatrix &got, const WbMatrix &want) {
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(got[i], want[i], 1e-4F) << i;
}

TEST(RawWhiteBalance, TransformAtTheSceneBalanceIsTheIdentityScaled) {
  const Multipliers mul = *coeffs_for_wb(4200, 20, kCamXyz);
  const float smallest = std::min({mul[0], mul[1], mul[2]});
  const std::array<float, 3> scale{mul[0] / smallest, mul[1] / smallest, mul[2] / smallest};
  expect_matrix_near(raw_wb_transform(true, scale, kRgbCam, kCamXyz, 4200, 20), {1, 0, 0, 0, 1, 0, 0, 0, 1});
  const std::array<float, 3> doubled{scale[0] * 2, scale[1] * 2, scale[2] * 2};
  expect_matrix_near(raw_wb_transform(true, doubled, kRgbCam, kCamXyz, 4200, 20), {0.5F, 0, 0, 0, 0.5F, 0, 0, 0, 0.5F});
}

TEST(RawWhiteBalance, TransformChangesTheBalanceThroughTheColourMatrix) {
  const WbMatrix m = raw_wb_transform(true, {2.0F, 1.0F, 1.5F}, kRgbCam, kCamXyz, 3000, 0);
  // A grey developed at the scene balance must no longer be grey.
  const float r = m[0] + m[1] + m[2];
  const float b = m[6] + m[7] + m[8];
  EXPECT_GT(std::fabs(r - b), 0.05F);
}

TEST(RawWhiteBalance, TransformIsTheIdentityWhenTheGpuRoadIsClosed) {
  const WbMatrix identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
  const std::array<float, 3> scale{2.0F, 1.0F, 1.5F};
  EXPECT_EQ(raw_wb_transform(false, scale, kRgbCam, kCamXyz, 3000, 0), identity);
  Matrix3 singular = kRgbCam;
  singular[2] = singular[1];
  EXPECT_EQ(raw_wb_transform(true, scale, singular, kCamXyz, 3000, 0), identity);
  EXPECT_EQ(raw_wb_transform(true, {2.0F, 0.0F, 1.5F}, kRgbCam, kCamXyz, 3000, 0), identity);
  EXPECT_EQ(raw_wb_transform(true, scale, kRgbCam, Matrix3{}, 3000, 0), identity);
}

}  // namespace
}  // namespace vornel::raw
