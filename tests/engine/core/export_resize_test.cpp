/*
 * Checks resizing to a given long edge, first the size arithmetic alone and then the pixels.
 * `filled` builds an image from a function of column, row and channel, and the tests hand it to
 * `resize_to_long_edge`. Sizes that need no reduction must come back unchanged, while a reduction
 * has to preserve flat and linear content, end up in 0..1 and leave at least one pixel per side.
 */
#include <gtest/gtest.h>

#include "core/export_resize.h"

namespace vornel {
namespace {

TEST(ExportResize, LongEdgeSizes) {
  struct Case {
    std::uint32_t width, height, edge;
    ImageSize size;
  };
  // An edge of 0 means no limit, and a zero side comes back as it is. The short side follows the
  // ratio but stops at 1: 3 * 100 / 1000 is 0.3 and becomes 1.
  const Case cases[] = {
      {6000, 4000, 1800, {1800, 1200}},
      {4000, 6000, 1800, {1200, 1800}},
      {1000, 3, 100, {100, 1}},
      {1600, 900, 1800, {1600, 900}},
      {1600, 900, 0, {1600, 900}},
      {1600, 900, 1600, {1600, 900}},
      {0, 10, 5, {0, 10}},
      {3, 2, 2, {2, 1}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(long_edge_size(c.width, c.height, c.edge), c.size) << c.width << "x" << c.height;
}

RgbF32Image filled(std::uint32_t w, std::uint32_t h, float (*value)(std::uint32_t x, std::uint32_t y, int c)) {
  RgbF32Image image = RgbF32Image::blank(w, h);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) image.row(y)[x * 3 + c] = value(x, y, c);
  return image;
}

TEST(ExportResize, NeverEnlargesAndKeepsValuesUnclampedWhenUnchanged) {
  // The value 1.7 lies above white, so a clamp on the path without resizing would break the
  // equality.
  const RgbF32Image image = filled(40, 30, [](std::uint32_t, std::uint32_t, int) { return 1.7f; });
  EXPECT_EQ(resize_to_long_edge(image, 0), image);
  EXPECT_EQ(resize_to_long_edge(image, 40), image);
  EXPECT_EQ(resize_to_long_edge(image, 4000), image);
}

TEST(ExportResize, LanczosKeepsFlatAndLinearContentAndClampsTheResult) {
  const RgbF32Image flat = filled(600, 400, [](std::uint32_t, std::uint32_t, int c) { return 0.25f * (c + 1); });
  const RgbF32Image small = resize_to_long_edge(flat, 180);
  ASSERT_EQ(small.width, 180u);
  ASSERT_EQ(small.height, 120u);
  for (std::size_t i = 0; i < small.rgb.size(); ++i) EXPECT_NEAR(small.rgb[i], 0.25f * (i % 3 + 1), 1e-5f);

  // A horizontal ramp sampled at pixel centres stays a ramp away from the edges.
  const RgbF32Image ramp = filled(600, 400, [](std::uint32_t x, std::uint32_t, int) { return (x + 0.5f) / 600.0f; });
  const RgbF32Image reduced = resize_to_long_edge(ramp, 180);
  for (std::uint32_t x = 20; x < 160; ++x) EXPECT_NEAR(reduced.row(60)[x * 3], (x + 0.5f) / 180.0f, 1e-4f) << x;

  // Ringing around a hard edge, and values out of range, end up in 0..1.
  const RgbF32Image edge = filled(300, 200, [](std::uint32_t x, std::uint32_t, int) { return x < 150 ? -0.5f : 1.5f; });
  for (float v : resize_to_long_edge(edge, 70).rgb) {
    EXPECT_GE(v, 0.0f);
    EXPECT_LE(v, 1.0f);
  }
}

TEST(ExportResize, ThinImagesKeepAtLeastOnePixel) {
  const RgbF32Image strip = filled(1000, 3, [](std::uint32_t, std::uint32_t, int) { return 0.5f; });
  const RgbF32Image out = resize_to_long_edge(strip, 100);
  ASSERT_EQ(out.width, 100u);
  ASSERT_EQ(out.height, 1u);
  // The row holds 100 pixels of three floats, so index 150 is the first channel of pixel 50, in
  // the middle.
  EXPECT_NEAR(out.rgb[150], 0.5f, 1e-5f);
}

}  // namespace
}  // namespace vornel
