/*
 * Checks the conversion of 8-bit sRGB pixels to linear half floats, four halves or eight bytes per
 * pixel. Colour channels and alpha go through separate 256-entry tables, and the image tests
 * compare the converted bytes with freshly built tables. Sizes and buffers are chosen to reach a
 * chunk boundary and missing input.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/image_linear_half.h"

namespace vornel {
namespace {

// The index counts halves, not bytes or pixels, so channel c of pixel p is at p * 4 + c. The low
// byte comes first.
HalfBits half_at(const std::vector<std::uint8_t> &bytes, std::size_t index) {
  return static_cast<HalfBits>(bytes[index * 2] | bytes[index * 2 + 1] << 8);
}

TEST(LinearHalf, TablesFollowTheSrgbCurveForColourAndStayLinearForAlpha) {
  const LinearHalfTables tables = LinearHalfTables::build();
  EXPECT_EQ(tables.colour[0], float_to_half(0.0f));
  EXPECT_EQ(tables.alpha[0], float_to_half(0.0f));
  EXPECT_EQ(tables.colour[255], 0x3C00);  // 1.0
  EXPECT_EQ(tables.alpha[255], 0x3C00);
  // 10 / 255 is about 0.039, below the sRGB threshold of 0.04045, so the straight segment applies.
  // Code 128 lies on the power curve.
  EXPECT_EQ(tables.colour[10], float_to_half(10.0f / 255.0f / 12.92f));
  EXPECT_NEAR(half_to_float(tables.colour[10]), 0.003035f, 2e-6f);
  EXPECT_NEAR(half_to_float(tables.alpha[128]), 0.50196f, 3e-4f);
  EXPECT_NEAR(half_to_float(tables.colour[128]), std::pow((128 / 255.0f + 0.055f) / 1.055f, 2.4f), 3e-4f);
}

TEST(LinearHalf, ConvertsEveryPixelAcrossChunks) {
  LoadedImage image;
  // One pixel more than 16384 leaves a single pixel for the second chunk.
  image.width = 16385;
  image.height = 1;
  image.rgba.assign(std::size_t{image.width} * 4, 0);
  auto put = [&](std::size_t pixel, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    image.rgba[pixel * 4] = r, image.rgba[pixel * 4 + 1] = g, image.rgba[pixel * 4 + 2] = b,
                       image.rgba[pixel * 4 + 3] = a;
  };
  put(0, 255, 10, 0, 128);
  put(16384, 0, 255, 10, 255);  // the second job's only pixel
  const std::vector<std::uint8_t> out = loaded_image_to_linear_rgba16f_bytes(image);
  ASSERT_EQ(out.size(), 16385u * 8);
  const LinearHalfTables tables = LinearHalfTables::build();
  EXPECT_EQ(half_at(out, 0), tables.colour[255]);
  EXPECT_EQ(half_at(out, 1), tables.colour[10]);
  EXPECT_EQ(half_at(out, 3), tables.alpha[128]);
  EXPECT_EQ(half_at(out, 16384 * 4 + 1), tables.colour[255]);
  EXPECT_EQ(half_at(out, 16384 * 4 + 2), tables.colour[10]);
  EXPECT_EQ(half_at(out, 16384 * 4 + 3), 0x3C00);
}

TEST(LinearHalf, PixelsMissingFromAShortBufferStayZero) {
  LoadedImage one{{7, 7, 7, 255}, {}, 1, 1};
  EXPECT_EQ(loaded_image_to_linear_rgba16f_bytes(one).size(), 8u);

  // Three pixels are announced but only one is stored. The output keeps its full 24 bytes, and the
  // last 16 stay zero.
  LoadedImage short_buffer{{255, 255, 255, 255}, {}, 3, 1};
  const std::vector<std::uint8_t> out = loaded_image_to_linear_rgba16f_bytes(short_buffer);
  ASSERT_EQ(out.size(), 24u);
  EXPECT_EQ(half_at(out, 0), 0x3C00);
  for (std::size_t i = 8; i < out.size(); ++i) EXPECT_EQ(out[i], 0) << i;
}

}  // namespace
}  // namespace vornel
