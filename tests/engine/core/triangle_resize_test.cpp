#include <gtest/gtest.h>

#include <vector>

#include "core/triangle_resize.h"

namespace vornel {
namespace {

std::vector<float> reduced(const std::vector<float> &pixels, std::uint32_t width, std::uint32_t height,
                           std::uint32_t new_width, std::uint32_t new_height) {
  std::vector<float> result(std::size_t{new_width} * new_height * 3);
  triangle_resize_into(pixels, 3, width, height, new_width, new_height, result);
  return result;
}

TEST(TriangleResize, ReducedSizesRoundHalvesAwayFromZero) {
  struct Case {
    std::uint32_t width, height, long_edge, want_width, want_height;
  };
  const Case cases[] = {{4000, 3000, 1600, 1600, 1200},
                        {1601, 10, 1600, 1600, 10},
                        {1600, 900, 1600, 1600, 900},
                        {3000, 4000, 1600, 1200, 1600},
                        {10000, 1, 1600, 1600, 1}};
  for (const auto &c : cases) {
    const ReducedSize size = reduced_size(c.width, c.height, c.long_edge);
    EXPECT_EQ(size.width, c.want_width) << c.width << "x" << c.height;
    EXPECT_EQ(size.height, c.want_height) << c.width << "x" << c.height;
  }
}

TEST(TriangleResize, AveragesAndKeepsFlatAreasFlat) {
  // Two columns of 0 and 200 halve into their mean.
  const std::vector<std::uint8_t> stripes{0, 200, 0, 200};
  EXPECT_EQ(triangle_resize(stripes, 1, 2, 2, 1, 1), std::vector<std::uint8_t>{100});

  const std::vector<float> flat(9 * 7 * 3, 0.25f);
  for (float value : reduced(flat, 9, 7, 4, 3)) EXPECT_FLOAT_EQ(value, 0.25f);

  // Floats keep headroom above 1.
  const std::vector<float> bright(4 * 4 * 3, 3.0f);
  EXPECT_FLOAT_EQ(reduced(bright, 4, 4, 2, 2)[0], 3.0f);
}

TEST(TriangleResize, ARampStaysOrderedAfterReduction) {
  std::vector<std::uint8_t> ramp(100);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<std::uint8_t>(i * 2);
  const auto reduced = triangle_resize(ramp, 1, 100, 1, 10, 1);
  ASSERT_EQ(reduced.size(), 10u);
  for (std::size_t i = 1; i < reduced.size(); ++i) EXPECT_GT(reduced[i], reduced[i - 1]);
  EXPECT_NEAR(reduced[0], 9, 2);  // centre of the first ten samples, 0..18
  EXPECT_NEAR(reduced[9], 189, 2);
}

}  // namespace
}  // namespace vornel
