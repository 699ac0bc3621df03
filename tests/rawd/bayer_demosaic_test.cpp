// The decoder's own Bayer demosaic on synthetic DNGs of a known scene: flat
// patches of colour and grey, and a chart of sharp edges (along rows, along
// columns, diagonal and slanted), against the scene and against LibRaw's own
// AHD output of the same file.

#include <gtest/gtest.h>

#include <libraw/libraw.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "bayer_develop.h"
#include "libraw_develop.h"
#include "support/synthetic_dng.h"

namespace vornel {
namespace {

constexpr std::uint32_t kWidth = 300;  // more than one tile of columns
constexpr std::uint32_t kHeight = 80;  // more than one band of rows
constexpr std::uint32_t kChartTop = 40;
constexpr float kFullScale = 16383 - 256;
constexpr std::array<float, 3> kNeutral{0.5f, 1.0f, 0.8f};  // the DNG's as-shot neutral

using Balanced = std::array<float, 3>;  // red, green, blue after white balance, 0..1

// Above the chart: six patches side by side, their borders at columns of
// both parities. The chart: grey 0.1 and 0.8 split along a row on the left,
// along a diagonal in the middle, along a line slanting one column per four
// rows on the right.
Balanced scene_colour(std::uint32_t x, std::uint32_t y) {
  static constexpr Balanced kPatches[] = {{0.2f, 0.2f, 0.2f},   {0.8f, 0.2f, 0.1f}, {0.1f, 0.6f, 0.2f},
                                          {0.15f, 0.2f, 0.9f},  {0.7f, 0.7f, 0.7f}, {0.9f, 0.8f, 0.1f},
                                          {0.05f, 0.05f, 0.05f}};
  if (y < kChartTop) return kPatches[x / 43];
  const std::uint32_t row = y - kChartTop;
  bool light = false;
  if (x < 100)
    light = y >= 61;
  else if (x < 200)
    light = x - 100 > row;
  else
    light = x - 200 > 20 + row / 4;
  const float grey = light ? 0.8f : 0.1f;
  return {grey, grey, grey};
}

// Sensor values above black: the balanced colour times the as-shot neutral.
std::array<std::uint16_t, 3> sensor_values(std::uint32_t x, std::uint32_t y) {
  const Balanced colour = scene_colour(x, y);
  std::array<std::uint16_t, 3> values;
  for (int c = 0; c < 3; ++c) values[c] = static_cast<std::uint16_t>(std::lround(colour[c] * kNeutral[c] * kFullScale));
  return values;
}

struct Unpacked {
  std::vector<std::uint8_t> file;
  std::unique_ptr<LibRaw> raw = std::make_unique<LibRaw>(0);
};

std::unique_ptr<Unpacked> unpack(const test::SyntheticDngOptions &options) {
  auto unpacked = std::make_unique<Unpacked>();
  unpacked->file = test::make_synthetic_dng(options).bytes;
  EXPECT_EQ(unpacked->raw->open_buffer(unpacked->file.data(), unpacked->file.size()), LIBRAW_SUCCESS);
  EXPECT_EQ(unpacked->raw->unpack(), LIBRAW_SUCCESS);
  return unpacked;
}

test::SyntheticDngOptions chart_options(std::array<std::uint8_t, 4> cfa) {
  test::SyntheticDngOptions options;
  options.width = kWidth;
  options.height = kHeight;
  options.cfa = cfa;
  options.as_shot_neutral = kNeutral;
  options.scene = sensor_values;
  return options;
}

// A frame's samples as the linear values they stand for; at the as-shot
// balance these are the scene's balanced colours.
class Samples {
 public:
  explicit Samples(const rawd::DevelopedFrame &frame) : frame_(frame) {}

  float at(std::uint32_t x, std::uint32_t y, int c) const {
    const std::size_t i = (std::size_t{y} * frame_.width + x) * 6 + 2 * c;
    const int sample = frame_.pixels[i] | frame_.pixels[i + 1] << 8;
    return sample * frame_.gain / 65535.0f;
  }

 private:
  const rawd::DevelopedFrame &frame_;
};

// Whether the scene is one colour over the square of `radius` around (x, y).
bool flat_around(std::uint32_t x, std::uint32_t y, int radius) {
  const Balanced centre = scene_colour(x, y);
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx) {
      const int sx = static_cast<int>(x) + dx;
      const int sy = static_cast<int>(y) + dy;
      if (sx < 0 || sy < 0 || sx >= static_cast<int>(kWidth) || sy >= static_cast<int>(kHeight)) continue;
      if (scene_colour(sx, sy) != centre) return false;
    }
  return true;
}

struct Errors {
  float flat_worst = 0;  // over pixels three away from any edge
  float mean = 0;        // over every pixel and channel
  // The worst distance outside the scene's 5 × 5 range on the grey chart
  // (below its top border, where colour meets grey): by the edge along a
  // row, and by the diagonal and slanted edges.
  float overshoot_along_row = 0;
  float overshoot_across = 0;
};

Errors errors_against_scene(const rawd::DevelopedFrame &frame) {
  const Samples samples(frame);
  Errors errors;
  double total = 0;
  for (std::uint32_t y = 0; y < kHeight; ++y)
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      const Balanced expected = scene_colour(x, y);
      const bool flat = flat_around(x, y, 3);
      for (int c = 0; c < 3; ++c) {
        const float value = samples.at(x, y, c);
        const float error = std::fabs(value - expected[c]);
        total += error;
        if (flat) errors.flat_worst = std::max(errors.flat_worst, error);
        float low = expected[c];
        float high = expected[c];
        for (int dy = -2; dy <= 2; ++dy)
          for (int dx = -2; dx <= 2; ++dx) {
            const int sx = std::clamp(static_cast<int>(x) + dx, 0, static_cast<int>(kWidth) - 1);
            const int sy = std::clamp(static_cast<int>(y) + dy, 0, static_cast<int>(kHeight) - 1);
            low = std::min(low, scene_colour(sx, sy)[c]);
            high = std::max(high, scene_colour(sx, sy)[c]);
          }
        // Where an edge meets the frame's border the mirror makes a corner,
        // and where the chart's edges meet each other there is one.
        if (y < kChartTop + 3 || y >= kHeight - 5 || x < 5 || x >= kWidth - 5 || (x >= 95 && x < 105)) continue;
        float &overshoot = x < 100 ? errors.overshoot_along_row : errors.overshoot_across;
        overshoot = std::max({overshoot, low - value, value - high});
      }
    }
  errors.mean = static_cast<float>(total / (double{kWidth} * kHeight * 3));
  return errors;
}

// The largest spread along a line parallel to a straight edge, over the
// lines up to three pixels either side of it: a zipper alternates along the
// edge, a faithful demosaic is constant there.
float worst_spread_along(const rawd::DevelopedFrame &frame, bool edge_along_columns, std::uint32_t edge,
                         std::uint32_t from, std::uint32_t to) {
  const Samples samples(frame);
  float worst = 0;
  for (std::uint32_t line = edge - 3; line <= edge + 3; ++line)
    for (int c = 0; c < 3; ++c) {
      float low = 2;
      float high = -1;
      for (std::uint32_t along = from; along < to; ++along) {
        const float value = edge_along_columns ? samples.at(line, along, c) : samples.at(along, line, c);
        low = std::min(low, value);
        high = std::max(high, value);
      }
      worst = std::max(worst, high - low);
    }
  return worst;
}

float mean_absolute_difference(const rawd::DevelopedFrame &a, const rawd::DevelopedFrame &b) {
  const Samples first(a);
  const Samples second(b);
  double total = 0;
  for (std::uint32_t y = 0; y < kHeight; ++y)
    for (std::uint32_t x = 0; x < kWidth; ++x)
      for (int c = 0; c < 3; ++c) total += std::fabs(first.at(x, y, c) - second.at(x, y, c));
  return static_cast<float>(total / (double{kWidth} * kHeight * 3));
}

TEST(BayerDemosaic, TheChartComesBackWithinTolerancesOfTheSceneAndOfLibRawsAhd) {
  // Every phase of the Bayer tile, as TIFF colour codes row by row.
  const std::array<std::uint8_t, 4> phases[] = {{0, 1, 1, 2}, {2, 1, 1, 0}, {1, 0, 2, 1}, {1, 2, 0, 1}};
  for (const auto &cfa : phases) {
    SCOPED_TRACE(testing::PrintToString(cfa));
    auto unpacked = unpack(chart_options(cfa));
    auto ours = rawd::develop_bayer(*unpacked->raw, std::nullopt);
    ASSERT_TRUE(ours.has_value());
    auto libraw = rawd::develop_with_libraw(*unpacked->raw, std::nullopt);
    ASSERT_TRUE(libraw.has_value()) << libraw.error();
    ASSERT_EQ(ours->width, kWidth);
    ASSERT_EQ(ours->height, kHeight);
    ASSERT_EQ(ours->pixels.size(), libraw->pixels.size());
    EXPECT_FLOAT_EQ(ours->gain, libraw->gain);
    for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(ours->wb_scale[c], libraw->wb_scale[c]);

    const Errors errors = errors_against_scene(*ours);
    const Errors libraw_errors = errors_against_scene(*libraw);
    EXPECT_LT(errors.flat_worst, 0.0005f);  // the samples' rounding
    EXPECT_LT(errors.mean, 0.004f);
    EXPECT_LT(errors.mean, libraw_errors.mean + 0.0005f);
    // An edge along a row comes back without overshoot; diagonal and
    // slanted ones overshoot no more than LibRaw's AHD lets them.
    EXPECT_LT(errors.overshoot_along_row, 0.001f);
    EXPECT_LT(errors.overshoot_across, libraw_errors.overshoot_across + 0.005f);

    // No zipper along the patches' colour borders (columns 43 and 86) nor
    // along the chart's row edge (row 61).
    EXPECT_LT(worst_spread_along(*ours, true, 43, 6, kChartTop - 4), 0.002f);
    EXPECT_LT(worst_spread_along(*ours, true, 86, 6, kChartTop - 4), 0.002f);
    EXPECT_LT(worst_spread_along(*ours, false, 61, 6, 94), 0.002f);

    EXPECT_LT(mean_absolute_difference(*ours, *libraw), 0.002f);
  }
}

TEST(BayerDemosaic, AskedMultipliersScaleAsLibRawsDo) {
  const std::array<float, 4> balances[] = {{2, 1, 1.5f, 0}, {1, 1, 1, 1}, {1.2f, 2, 3, 2}};
  auto unpacked = unpack(chart_options({0, 1, 1, 2}));
  for (const auto &wb : balances) {
    SCOPED_TRACE(testing::PrintToString(wb));
    auto ours = rawd::develop_bayer(*unpacked->raw, wb);
    ASSERT_TRUE(ours.has_value());
    auto libraw = rawd::develop_with_libraw(*unpacked->raw, wb);
    ASSERT_TRUE(libraw.has_value()) << libraw.error();
    EXPECT_FLOAT_EQ(ours->gain, libraw->gain);
    for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(ours->wb_scale[c], libraw->wb_scale[c]);
    EXPECT_LT(mean_absolute_difference(*ours, *libraw), 0.002f);
  }
}

}  // namespace
}  // namespace vornel
