/*
 * Grades small synthetic images through GradeHarness and checks the pixels that come back against
 * hand-worked values, a CPU calculation or a second render. Each test installs a source and starts
 * from neutral_params(), changing just the settings it is about, so a mismatch points at those.
 * Sources for install_linear hold four floats per pixel and those for install_scene three, while
 * graded() returns three and graded_rgba() four; the index arithmetic relies on this. Graded
 * values are sRGB encoded, so they are decoded before being compared with linear ones.
 */
#include "core/grade_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "core/highlight.h"
#include "grade_harness.h"

namespace vornel::grade {
namespace {

using testing::GradeHarness;
using testing::neutral_params;
using testing::srgb_decode;
using testing::srgb_encode;

// Output texels are half floats: one unit in the last place near 1 is 2^-11.
constexpr float kOutputTolerance = 2e-3f;

// Colour may leave 0..1 through low and high, but alpha is drawn separately and stays within it.
// The fixed seed repeats the same pixels on each run.
std::vector<float> random_rgba(std::size_t pixels, float low, float high, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> value(low, high);
  std::uniform_real_distribution<float> alpha(0.0f, 1.0f);
  std::vector<float> rgba;
  for (std::size_t i = 0; i < pixels; ++i) {
    for (int c = 0; c < 3; ++c) rgba.push_back(value(rng));
    rgba.push_back(alpha(rng));
  }
  return rgba;
}

// Rounds a value as half-float storage does, so that an expected value carries the same rounding
// as the source texel.
float as_half(float v) { return half_to_float(float_to_half(v)); }

TEST(GradePass, NeutralRecipeReproducesSrgbEncodingOfClampedSource) {
  // Odd sizes leave a partial block at the end of every row.
  constexpr std::uint32_t kWidth = 37, kHeight = 5;
  // The range reaches below 0 and above 1 so that both ends of the clamp are exercised.
  const std::vector<float> source = random_rgba(kWidth * kHeight, -0.2f, 1.5f, 7);
  RenderParams full_turn = neutral_params();
  full_turn.hue = 1.0f;  // a whole turn: runs the HSL round trip without changing anything
  for (const RenderParams &params : {neutral_params(), full_turn}) {
    GradeHarness h;
    h.install_linear(kWidth, kHeight, source);
    const std::vector<float> out = h.graded_rgba(params);
    ASSERT_EQ(out.size(), source.size());
    for (std::size_t i = 0; i < source.size(); ++i) {
      const float in = as_half(source[i]);
      // Every fourth value is alpha, which must come through neither clamped nor encoded.
      const float expected = i % 4 == 3 ? in : srgb_encode(std::clamp(in, 0.0f, 1.0f));
      ASSERT_NEAR(out[i], expected, kOutputTolerance) << "value " << i << " hue " << params.hue;
    }
  }
}

TEST(GradePass, MatrixAndRolloffAtTheSourceReadMatchTheCpuRolloff) {
  const std::vector<float> scene = {2.0f, 1.0f, 0.5f, 3.0f, 0.0f, 0.0f, 0.9f, 0.2f, 0.1f, 1.2f, 1.5f, 0.3f};
  // Row-major. The identity tests the rolloff alone; the second mixes channels, turning (2, 1,
  // 0.5) into (2.3, 1, 0.6).
  const WbMatrix matrices[] = {{1, 0, 0, 0, 1, 0, 0, 0, 1}, {1.2f, -0.1f, 0, 0, 1, 0, 0.1f, 0, 0.8f}};
  RenderParams params = neutral_params();
  params.exposure = -0.6f;  // brings rolled-off highlights below the base curve's knee
  for (const WbMatrix &m : matrices) {
    GradeHarness balanced_on_gpu;
    balanced_on_gpu.grade.set_scene_wb(m);
    balanced_on_gpu.install_scene(4, 1, scene);
    const std::vector<float> gpu = balanced_on_gpu.graded(params);

    std::vector<float> cpu_scene;
    for (std::size_t i = 0; i < scene.size(); i += 3) {
      const float s[3] = {as_half(scene[i]), as_half(scene[i + 1]), as_half(scene[i + 2])};
      for (int row = 0; row < 3; ++row)
        cpu_scene.push_back(m[row * 3] * s[0] + m[row * 3 + 1] * s[1] + m[row * 3 + 2] * s[2]);
    }
    // The rolloff has to follow the matrix, because it is applied to the balanced values. The
    // second harness is then given no matrix, or the balance would count twice.
    highlight::kSceneRolloff.scene(cpu_scene);
    GradeHarness balanced_on_cpu;
    balanced_on_cpu.install_scene(4, 1, cpu_scene);
    const std::vector<float> cpu = balanced_on_cpu.graded(params);

    for (std::size_t i = 0; i < gpu.size(); ++i) EXPECT_NEAR(gpu[i], cpu[i], 3e-3) << "value " << i;
  }
}

TEST(GradePass, BaseCurveKeepsMidGreyAndShouldersHighlights) {
  GradeHarness h;
  h.install_scene(2, 1, {0.18f, 0.18f, 0.18f, 0.85f, 0.85f, 0.85f});
  const std::vector<float> out = h.graded(neutral_params());
  EXPECT_NEAR(srgb_decode(out[0]), 0.18f, 1e-3);
  // 0.85 comes out brighter, at 0.942, yet still below 1, so highlight detail is kept.
  EXPECT_NEAR(srgb_decode(out[3]), 0.942f, 2e-3);
}

TEST(GradePass, BandWeightsSplitHalfwayAndAreWholeAtACentre) {
  // sRGB hue 15 degrees (halfway between Red and Orange), then hue 30 (Orange's centre).
  GradeHarness h;
  // Hue is measured on encoded values, hence the decoding here: encoded (1, 0.25, 0) has hue 60 *
  // 0.25 = 15 degrees.
  h.install_linear(2, 1, {1.0f, srgb_decode(0.25f), 0.0f, 1.0f, 1.0f, srgb_decode(0.5f), 0.0f, 1.0f});
  RenderParams params = neutral_params();
  params.hsl_hue[0] = 20;  // Red
  params.hsl_hue[1] = 10;  // Orange
  const std::vector<float> out = h.graded(params);
  // 15 + 0.5 * 20 + 0.5 * 10 = 30 degrees; 30 + 10 = 40 degrees.
  EXPECT_NEAR(out[1], 30.0f / 60.0f, 3e-3);
  // With red at 1 and blue at 0, encoded green is simply hue / 60 in this part of the circle.
  EXPECT_NEAR(out[4], 40.0f / 60.0f, 3e-3);
  // Red still at 1 and blue at 0 show that the shift left saturation and lightness alone.
  EXPECT_NEAR(out[0], 1.0f, kOutputTolerance);
  EXPECT_NEAR(out[2], 0.0f, kOutputTolerance);
}

// Display hue in degrees of an sRGB-encoded colour.
double hue_of(double r, double g, double b) {
  // The colour must not be grey: equal channels would make the divisions below 0 / 0.
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  double h = mx == r ? (g - b) / (mx - mn) : mx == g ? (b - r) / (mx - mn) + 2 : (r - g) / (mx - mn) + 4;
  // Adding 360 before the modulo folds negative hues back: (1, 0, 0.5) gives -30, then 330.
  return std::fmod(h * 60 + 360, 360);
}

TEST(GradePass, BandHueShiftsBlendBetweenNeighbouringCentresAllRoundTheCircle) {
  // Eight bands, unevenly spaced; the ninth entry is the first band again, closing the circle.
  constexpr double kCentres[9] = {0, 30, 60, 120, 180, 240, 270, 300, 360};
  const std::array<float, 8> shifts = {8, -6, 10, -12, 5, -9, 7, -4};
  std::vector<float> source;
  std::vector<double> hues;
  for (double hue = 0; hue < 360; hue += 7.5) {
    // Fully saturated at lightness 0.5: the channels are the hue's ramp.
    const auto channel = [&](double offset) {
      // At hue 30 the offsets 0, 8 and 4 give k = 1, 9 and 5, hence red 1, green 0.5 and blue 0.
      const double k = std::fmod(offset + hue / 30, 12);
      return 0.5 - 0.5 * std::max(-1.0, std::min({k - 3, 9 - k, 1.0}));
    };
    for (double offset : {0.0, 8.0, 4.0}) source.push_back(srgb_decode(static_cast<float>(channel(offset))));
    source.push_back(1);
    hues.push_back(hue);
  }
  GradeHarness h;
  h.install_linear(static_cast<std::uint32_t>(hues.size()), 1, source);
  RenderParams params = neutral_params();
  params.hsl_hue = shifts;
  const std::vector<float> out = h.graded(params);
  for (std::size_t i = 0; i < hues.size(); ++i) {
    // upper_bound finds the first centre above the hue, so a hue exactly on a centre belongs to
    // that band with t = 0. Hues stay below 360, which keeps band + 1 inside the table.
    const int band = static_cast<int>(std::upper_bound(kCentres, kCentres + 9, hues[i]) - kCentres) - 1;
    const double t = (hues[i] - kCentres[band]) / (kCentres[band + 1] - kCentres[band]);
    // Smoothstep weight of the next band. Hue 37.5 has t = 0.25 and weight 0.15625, so the shifts
    // -6 and 10 move it to 34.
    const double upper = t * t * (3 - 2 * t);
    // The modulo makes the last band blend into the first one's shift.
    const double expected = hues[i] + shifts[band] * (1 - upper) + shifts[(band + 1) % 8] * upper;
    const double graded = hue_of(out[i * 3], out[i * 3 + 1], out[i * 3 + 2]);
    // Takes the short way round the circle. Hue 352.5 is expected at about 359.98, and a result
    // just past 0 must count as a tiny error, not nearly 360.
    const double error = std::remainder(graded - expected, 360.0);
    EXPECT_LT(std::fabs(error), 0.3) << "hue " << hues[i] << " graded " << graded << " expected " << expected;
  }
}

TEST(GradePass, BandLightnessMovesColoursButNotGrey) {
  GradeHarness h;
  const float grey = srgb_decode(0.5f);
  h.install_linear(2, 1, {grey, grey, grey, 1.0f, 1.0f, srgb_decode(0.25f), 0.0f, 1.0f});
  RenderParams params = neutral_params();
  params.hsl_lum.fill(1.0f);
  const std::vector<float> out = h.graded(params);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(out[c], 0.5f, kOutputTolerance);
  // Green is checked because red already sits at 1 and has no room to show a rise.
  EXPECT_GT(out[4], 0.25f + 0.1f);
}

TEST(GradePass, PositiveTintIsMagenta) {
  GradeHarness h;
  const float grey = srgb_decode(0.5f);
  h.install_linear(1, 1, {grey, grey, grey, 1.0f});
  RenderParams params = neutral_params();
  params.tint = 0.1f;
  const std::vector<float> out = h.graded(params);
  // A tint of 0.1 takes a tenth off green in linear light, while red and blue stay put.
  EXPECT_NEAR(srgb_decode(out[1]), grey * 0.9f, 1e-3);
  EXPECT_NEAR(out[0], 0.5f, kOutputTolerance);
  EXPECT_NEAR(out[2], 0.5f, kOutputTolerance);
}

TEST(GradePass, AberrationMakesAlphaOpaque) {
  std::vector<float> source = random_rgba(8 * 8, 0.0f, 1.0f, 3);
  // Alpha starts at 0 so that the first render shows it passing through and the second shows
  // aberration replacing it. Both 0 and 1 are exact in half floats, so equality is fair.
  for (std::size_t i = 3; i < source.size(); i += 4) source[i] = 0.0f;
  GradeHarness h;
  h.install_linear(8, 8, source);
  RenderParams params = neutral_params();
  std::vector<float> out = h.graded_rgba(params);
  for (std::size_t i = 3; i < out.size(); i += 4) ASSERT_EQ(out[i], 0.0f);
  params.aberration = 0.02f;
  out = h.graded_rgba(params);
  for (std::size_t i = 3; i < out.size(); i += 4) ASSERT_EQ(out[i], 1.0f);
}

TEST(GradePass, SharpeningTapsSampleBetweenTexels) {
  // A row of 0.2 with one 0.4 texel; radius 1.5 puts the horizontal taps
  // halfway between texels, and the vertical ones clamp to the row itself.
  constexpr std::uint32_t kWidth = 9;
  std::vector<float> source;
  for (std::uint32_t x = 0; x < kWidth; ++x) {
    const float v = x == 4 ? 0.4f : 0.2f;
    source.insert(source.end(), {v, v, v, 1.0f});
  }
  GradeHarness h;
  h.install_linear(kWidth, 1, source);
  RenderParams params = neutral_params();
  params.sharpness = 0.5f;
  params.sharpen_radius = 1.5f;
  const std::vector<float> out = h.graded(params);
  // These figures fit v + 0.5 * (4v - sum of the four taps). At x = 4 the taps are 0.2, 0.2, 0.4
  // and 0.4, giving 0.4 + 0.5 * 0.4 = 0.6. At x = 2 and 3 one tap averages 0.2 and 0.4 to 0.3,
  // giving 0.2 - 0.05 = 0.15.
  const float expected[kWidth] = {0.2f, 0.2f, 0.15f, 0.15f, 0.6f, 0.15f, 0.15f, 0.2f, 0.2f};
  for (std::uint32_t x = 0; x < kWidth; ++x) EXPECT_NEAR(srgb_decode(out[x * 3]), expected[x], 1e-3) << "x " << x;
}

TEST(GradePass, DetailStagesLeaveAFlatImageFlatUpToTheEdges) {
  // Taps beyond the edge read the edge texel, so a flat image has nothing to
  // sharpen, smooth or glow anywhere.
  constexpr std::uint32_t kWidth = 21, kHeight = 13;
  std::vector<float> source;
  for (std::uint32_t i = 0; i < kWidth * kHeight; ++i) source.insert(source.end(), {0.3f, 0.2f, 0.1f, 1.0f});
  GradeHarness h;
  h.install_linear(kWidth, kHeight, source);
  // The reference is a neutral render of the same source, so only what the detail settings add can
  // fail the comparison.
  const std::vector<float> plain = h.graded(neutral_params());
  RenderParams params = neutral_params();
  params.luminance_nr = 1;
  params.color_nr = 1;
  params.sharpness = 1;
  params.sharpen_radius = 2.3f;
  params.sharpen_masking = 0.5f;
  params.texture_amt = 0.5f;
  params.clarity = 0.5f;
  const std::vector<float> detailed = h.graded(params);
  for (std::size_t i = 0; i < plain.size(); ++i) ASSERT_NEAR(detailed[i], plain[i], kOutputTolerance) << i;
}

TEST(GradePass, GrainIsTiedToThePictureNotToItsResolution) {
  const float grey = srgb_decode(0.5f);
  const auto flat = [&](std::uint32_t w, std::uint32_t h) { return std::vector<float>(std::size_t{w} * h * 4, grey); };
  RenderParams params = neutral_params();
  params.grain = 0.12f;
  params.grain_size = 4;
  // The sizes put the grain lattice both coarser and finer than the pixels.
  constexpr std::uint32_t kWidth = 200, kHeight = 120;
  GradeHarness small, large;
  small.install_linear(kWidth, kHeight, flat(kWidth, kHeight));
  // The factor must be odd for centres to coincide: x = 10 lies at 10.5 / 200, and pixel 31 of the
  // large image at 31.5 / 600, both 0.0525.
  large.install_linear(3 * kWidth, 3 * kHeight, flat(3 * kWidth, 3 * kHeight));
  const std::vector<float> a = small.graded(params);
  const std::vector<float> b = large.graded(params);
  // Largest departure of red from the encoded grey. Two renders without grain would also agree, so
  // agreement alone proves nothing.
  float spread = 0;
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      // Pixel (x, y) of the small image and (3x + 1, 3y + 1) of the large share one centre.
      const std::size_t i = (y * kWidth + x) * 3;
      const std::size_t j = ((3 * y + 1) * 3 * kWidth + 3 * x + 1) * 3;
      for (int c = 0; c < 3; ++c) ASSERT_NEAR(a[i + c], b[j + c], kOutputTolerance);
      spread = std::max(spread, std::fabs(a[i] - 0.5f));
    }
  }
  EXPECT_GT(spread, 0.01f);  // there is grain to compare
}

TEST(GradePass, TinySourcesGradeWithEveryStageOn) {
  GradeHarness h;
  // In a single-texel image a neighbour lookup has no other texel to land on, the extreme case for
  // stages that sample around a pixel.
  h.install_linear(1, 1, {0.5f, 0.4f, 0.3f, 1.0f});
  RenderParams params = neutral_params();
  params.luminance_nr = params.color_nr = params.sharpness = params.halation = params.dehaze = 0.5f;
  params.texture_amt = params.clarity = params.grain = params.chroma_noise = params.aberration = 0.02f;
  params.vignette = 0.3f;
  // No exact colour is expected here, just finite values within the display range.
  for (float v : h.graded(params)) EXPECT_TRUE(std::isfinite(v) && v >= 0.0f && v <= 1.0f);
}

}  // namespace
}  // namespace vornel::grade
