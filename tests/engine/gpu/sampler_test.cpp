#include "gpu/sampler.h"

#include <gtest/gtest.h>

namespace vornel::gpu {
namespace {

struct TapCase {
  double u;
  std::int64_t first;
  std::int64_t second;
  float weight;
};

TEST(LinearTaps, TexelCentresTopLeftOriginAndClampToEdge) {
  // Four texels: centres at 0.125, 0.375, 0.625, 0.875.
  const TapCase cases[] = {
      {0.375, 1, 2, 0.0f},    // a texel centre reads that texel alone
      {0.5, 1, 2, 0.5f},      // halfway between two centres
      {0.0, 0, 0, 0.5f},      // the left edge: both taps clamp to texel 0
      {0.0625, 0, 0, 0.75f},  // left of the first centre
      {1.0, 3, 3, 0.5f},      // the right edge
      {0.9, 3, 3, 0.1f},
  };
  for (const TapCase &c : cases) {
    const LinearTaps taps = linear_taps(c.u, 4);
    EXPECT_EQ(taps.first, c.first) << c.u;
    EXPECT_EQ(taps.second, c.second) << c.u;
    EXPECT_NEAR(taps.weight, c.weight, 1e-6) << c.u;
  }
}

}  // namespace
}  // namespace vornel::gpu
