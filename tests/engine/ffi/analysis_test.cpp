/*
 * Checks the analysis functions directly on small float images, with no session or JSON request
 * between. The images are built by filled or from blank, then passed to the 8-bit conversion, the
 * histogram, the waveform or the window mean, and the results are compared with values worked out
 * by hand. The white balance tests start from a sampled colour instead of an image. Values outside
 * 0 to 1, NaN and empty images are included because the functions must give a defined result for
 * them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/recipe.h"
#include "ffi/analysis.h"
#include "ffi/rgba8.h"

namespace vornel::ffi {
namespace {

RgbF32Image filled(std::uint32_t width, std::uint32_t height, Rgb colour) {
  RgbF32Image image = RgbF32Image::blank(width, height);
  for (std::size_t i = 0; i < image.pixel_count(); ++i)
    for (std::size_t c = 0; c < 3; ++c) image.rgb[3 * i + c] = colour[c];
  return image;
}

// Values are limited to 0 to 1, scaled by 255 and rounded to nearest: 0.5 gives 127.5 and so 128,
// 0.998 gives 254.49 and so 254, and 0.0019 gives 0.48 and so 0. NaN becomes 0, and each pixel
// gains an alpha of 255.
TEST(Rgba8, LimitsRoundsAndAddsOpaqueAlpha) {
  RgbF32Image image{2, 1, {-0.2f, 0.5f, 1.7f, std::numeric_limits<float>::quiet_NaN(), 0.998f, 0.0019f}};
  std::vector<std::uint8_t> out(8);
  to_rgba8(image, out);
  EXPECT_EQ(out, (std::vector<std::uint8_t>{0, 128, 255, 255, 0, 254, 0, 255}));
}

TEST(Histogram, CountsLevelsAndClips) {
  const FfiHistogram black = histogram(filled(4, 3, {0, 0, 0}));
  EXPECT_EQ(black.total, 12u);
  EXPECT_EQ(black.shadow_clip, 12u);
  EXPECT_EQ(black.highlight_clip, 0u);
  EXPECT_EQ(black.r[0], 12u);
  EXPECT_EQ(black.b[0], 12u);

  const FfiHistogram white = histogram(filled(2, 2, {1.5f, 1.0f, 1.0f}));
  EXPECT_EQ(white.highlight_clip, 4u);
  EXPECT_EQ(white.r[255], 4u);

  // Bins follow the same rounding: 0.25 × 255 = 63.75 lands in bin 64, and NaN counts in bin 0.
  // One channel at zero does not make the pixel a shadow clip.
  const FfiHistogram half = histogram(filled(1, 1, {0.5f, 0.25f, std::numeric_limits<float>::quiet_NaN()}));
  EXPECT_EQ(half.r[128], 1u);
  EXPECT_EQ(half.g[64], 1u);
  EXPECT_EQ(half.b[0], 1u);
  EXPECT_EQ(half.shadow_clip, 0u);

  EXPECT_EQ(histogram(RgbF32Image::blank(0, 0)).total, 0u);
}

TEST(Waveform, BoundsColumnsAndLevels) {
  const RgbF32Image image = filled(8, 2, {0.2f, 0.4f, 0.6f});
  struct Case {
    std::optional<std::uint32_t> cols, levels;
    std::uint32_t want_cols, want_levels;
  };
  // The rows cover absent sizes, which take the defaults 256 × 128, then sizes below the range,
  // above it and inside it.
  const Case cases[] = {{std::nullopt, std::nullopt, 256, 128}, {0, 1, 1, 2}, {5000, 10000, 1024, 512}, {4, 16, 4, 16}};
  for (const auto &c : cases) {
    auto scope = waveform(image, "rgb", c.cols, c.levels);
    ASSERT_TRUE(scope);
    EXPECT_EQ(scope->cols, c.want_cols);
    EXPECT_EQ(scope->levels, c.want_levels);
    ASSERT_TRUE(scope->r);
    EXPECT_EQ(scope->r->size(), std::size_t{c.want_cols} * c.want_levels);
  }
  EXPECT_EQ(waveform(RgbF32Image::blank(0, 3), "rgb", {}, {}).error().message, "empty image");
}

TEST(Waveform, ModesChooseChannelsAndBinsAreColumnMajor) {
  RgbF32Image image = filled(4, 1, {0, 0, 0});
  image.rgb[3 * 3] = 1.0f;  // the right-most pixel is red
  // An empty mode word measures red, green and blue. Four pixels over two columns put two in each,
  // and a bin's index is column × levels + level.
  const auto rgb = *waveform(image, "", 2, 4);
  EXPECT_TRUE(rgb.r && rgb.g && rgb.b);
  EXPECT_FALSE(rgb.luma);
  // Column 0 holds two black pixels; column 1 one black and one red.
  EXPECT_EQ((*rgb.r)[0 * 4 + 0], 255);
  // Bins hold log(1 + count) scaled so that the fullest bin is 255. The fullest here counts 2, so
  // a count of 1 gives log 2 / log 3 × 255, about 161.
  EXPECT_EQ((*rgb.r)[1 * 4 + 0], std::lround(std::log(2.0) / std::log(3.0) * 255));
  EXPECT_EQ((*rgb.r)[1 * 4 + 3], std::lround(std::log(2.0) / std::log(3.0) * 255));
  EXPECT_EQ((*rgb.r)[0 * 4 + 3], 0);
  EXPECT_EQ(rgb.shadow_clip, 3u);
  EXPECT_EQ(rgb.total, 4u);

  const auto luma = *waveform(image, "luma", 1, 2);
  EXPECT_FALSE(luma.r || luma.g || luma.b);
  ASSERT_TRUE(luma.luma);
  // The red pixel's luma falls in the lower of the two levels, so that bin holds all four pixels
  // and reads 255. Red is neither a shadow clip nor a highlight clip, as its channels are not all
  // at one end. Channels that were not measured are left out of the JSON.
  EXPECT_EQ(waveform_json(luma), R"({"cols":1,"levels":2,"luma":[255,0],"total":4,"shadowClip":3,"highlightClip":0})");

  const auto green = *waveform(image, "g", 1, 2);
  EXPECT_TRUE(green.g && !green.r && !green.b && !green.luma);
  // Wider than the image: columns no pixel falls in stay empty.
  const auto wide = *waveform(image, "r", 8, 2);
  EXPECT_EQ((*wide.r)[1 * 2 + 0], 0);
}

TEST(WindowMean, ClampsThePointAndAveragesInsideTheImage) {
  RgbF32Image image = RgbF32Image::blank(20, 10);
  for (std::uint32_t y = 0; y < 10; ++y)
    for (std::uint32_t x = 0; x < 20; ++x) image.row(y)[3 * x] = (x < 4 && y >= 6) ? 0.8f : 0.0f;
  // (−1, 2) is the bottom-left corner: a 4 × 4 part of the 7 × 7 window.
  const auto corner = window_mean(image, -1.0f, 2.0f, kSampleRadius);
  ASSERT_TRUE(corner);
  EXPECT_FLOAT_EQ((*corner)[0], 0.8f);
  // A uniform image makes the mean independent of the window, so this isolates the limiting of the
  // result to 0 to 1: 2.0 becomes 1.0 and -1.0 becomes 0.0.
  const auto centre = window_mean(filled(20, 10, {2.0f, -1.0f, 0.3f}), 0.5f, 0.5f, kPickRadius);
  EXPECT_EQ(*centre, (Rgb{1.0f, 0.0f, 0.3f}));
  EXPECT_EQ(window_mean(RgbF32Image::blank(3, 0), 0, 0, 3).error().message, "empty image");
}

TEST(WhiteBalancePick, NeutralisesTheSampledCast) {
  // Neutral grey keeps the balance it was rendered with, clamped.
  const RawWbPick same = pick_raw_white_balance({0.4f, 0.4f, 0.4f}, 5200.0f, 12.0f);
  EXPECT_FLOAT_EQ(same.kelvin, 5200.0f);
  EXPECT_FLOAT_EQ(same.tint, 12.0f);
  EXPECT_FLOAT_EQ(pick_raw_white_balance({0.4f, 0.4f, 0.4f}, 90000.0f, 400.0f).kelvin, 50000.0f);

  // A green cast (g above r and b) asks for magenta: the tint goes up.
  const RawWbPick green = pick_raw_white_balance({0.4f, 0.5f, 0.4f}, 5000.0f, 0.0f);
  EXPECT_NEAR(green.tint, 18.0f, 1e-3);
  // A blue cast asks for a warmer rendering: the kelvin goes up.
  EXPECT_NEAR(pick_raw_white_balance({0.4f, 0.4f, 0.5f}, 5000.0f, 0.0f).kelvin, 5900.0f, 1e-2);

  // The recipe pick adds its correction to the starting values. This cast moves tint by +1.0, from
  // -0.5 to 0.5, and leaves temperature at 0.1 because red equals blue.
  const Recipe start = clamp_recipe({{"temperature", 0.1f}, {"tint", -0.5f}});
  const Recipe picked = pick_recipe_white_balance({0.4f, 0.5f, 0.4f}, start);
  EXPECT_NEAR(picked.at("tint"), -0.5f + 1.0f, 1e-4);
  EXPECT_NEAR(picked.at("temperature"), 0.1f, 1e-4);
  EXPECT_EQ(pick_recipe_white_balance({0.0f, 1.0f, 0.0f}, start).at("tint"), 1.0f);  // clamped
  const Recipe neutral = pick_recipe_white_balance({0.3f, 0.3f, 0.3f}, clamp_recipe({}));
  EXPECT_EQ(neutral.at("temperature"), clamp_recipe({}).at("temperature"));
}

}  // namespace
}  // namespace vornel::ffi
