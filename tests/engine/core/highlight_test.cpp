/*
 * Checks that kSceneRolloff.scene compresses highlights in place in a flat buffer of RGB float
 * triples, and leaves values from 0 to 1 alone when no channel exceeds 1.
 */
#include "core/highlight.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <vector>

namespace vornel::highlight {
namespace {

struct RolloffCase {
  std::array<float, 3> in;
  std::array<float, 3> out;
};

TEST(Rolloff, EngineInstanceMatchesReferenceValues) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Negative and NaN channels come out as 0. Bright colours also lose saturation: 2 and 1 differ
  // by a factor of two, but their results 1.6037 and 1.4028 are close.
  const RolloffCase cases[] = {
      {{0.5f, -0.2f, nan}, {0.5f, 0.0f, 0.0f}},          {{1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}},
      {{0.9f, 0.2f, 0.1f}, {0.9f, 0.2f, 0.1f}},          {{2.0f, 2.0f, 2.0f}, {1.6037f, 1.6037f, 1.6037f}},
      {{2.0f, 1.0f, 0.5f}, {1.6037f, 1.4028f, 1.3024f}}, {{3.0f, 0.0f, 0.0f}, {1.8025f, 1.7954f, 1.7954f}},
  };
  for (const RolloffCase &c : cases) {
    std::vector<float> pixel(c.in.begin(), c.in.end());
    kSceneRolloff.scene(pixel);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(pixel[i], c.out[i], 1e-4) << c.in[0] << "," << c.in[1] << "," << c.in[2];
  }
}

TEST(Rolloff, LeavesTrailingPartialTripleUntouched) {
  std::vector<float> pixels = {2, 2, 2, 3, 0, 0, 5};
  kSceneRolloff.scene(pixels);
  EXPECT_NEAR(pixels[0], 1.6037f, 1e-4);
  EXPECT_NEAR(pixels[3], 1.8025f, 1e-4);
  EXPECT_EQ(pixels[6], 5.0f);
}

// A peak just above 1 must barely move its triple, or a step would show where the curve begins.
TEST(Rolloff, IsContinuousAtWhite) {
  std::vector<float> pixels = {1.0001f, 0.5f, 0.25f};
  kSceneRolloff.scene(pixels);
  EXPECT_NEAR(pixels[0], 1.0f, 2e-4);
  EXPECT_NEAR(pixels[1], 0.5f, 2e-4);
  EXPECT_NEAR(pixels[2], 0.25f, 2e-4);
}

}  // namespace
}  // namespace vornel::highlight
