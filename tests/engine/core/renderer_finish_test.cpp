/*
 * Checks the finishing steps that run after grading: spot healing, the creative look table, the
 * curve table and the reuse of render targets. The harness renders a ramp once with neutral
 * parameters and nothing else set, and the image tests derive their expected pixels from that
 * baseline. Each test then installs one kind of finish, renders again with the same parameters and
 * compares, so a difference can come from that finish alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "renderer_harness.h"

namespace vornel::renderer {
namespace {

using testing::params_with;
using testing::ramp;
using testing::RendererHarness;

constexpr std::uint32_t kFinishWidth = 40;
constexpr std::uint32_t kFinishHeight = 20;

// Owns a renderer with a 40 by 20 ramp loaded. The baseline has to be rendered in the constructor,
// before a test installs a finish, or it would already contain the effect under test.
struct FinishHarness : RendererHarness {
  std::vector<float> plain;

  FinishHarness() {
    EXPECT_TRUE(renderer.set_image(device, queue, ramp(kFinishWidth, kFinishHeight)).has_value());
    plain = graded(params_with({}));
  }

  // The given list replaces the previous one, so a test can call this repeatedly on one harness.
  std::vector<float> with_spots(const std::vector<edit::SpotHeal> &spots) {
    renderer.set_spots(device, queue, spots);
    return graded(params_with({}));
  }

  float plain_at(std::uint32_t x, std::uint32_t y, int c) const {
    // Pixels are stored row by row with three floats each. The cast to size_t comes before the
    // multiplication, so the index is not computed in 32 bits.
    return plain[(std::size_t{y} * kFinishWidth + x) * 3 + c];
  }
};

float at(const std::vector<float> &rgb, std::uint32_t x, std::uint32_t y, int c) {
  return rgb[(std::size_t{y} * kFinishWidth + x) * 3 + c];
}

TEST(FinishSpots, AFeatherlessSpotCopiesAHardEdgedDisc) {
  FinishHarness h;
  // Destination centre (10, 10), source (30, 10), radius 0.25 of the short edge: 5 pixels.
  const std::vector<float> healed = h.with_spots({{0.25f, 0.5f, 0.75f, 0.5f, 0.25f, 0}});
  for (std::uint32_t y = 0; y < kFinishHeight; ++y) {
    for (std::uint32_t x = 0; x < kFinishWidth; ++x) {
      // Distance is measured from the pixel's centre, hence the half. In row 10, pixel 14 is about
      // 4.5 away and is healed, while pixel 15 is about 5.5 away and keeps its value.
      const float d = std::hypot(x + 0.5f - 10, y + 0.5f - 10);
      for (int c = 0; c < 3; ++c) {
        // Source centre 30 minus destination centre 10 gives the shift of 20 columns.
        const float expected = d < 5 ? h.plain_at(x + 20, y, c) : h.plain_at(x, y, c);
        ASSERT_FLOAT_EQ(at(healed, x, y, c), expected) << x << "," << y;
      }
    }
  }
}

TEST(FinishSpots, OnlyThirtyTwoSpotsCountAndSelfCopiesTakeNoSlot) {
  FinishHarness h;
  // 31 spots that copy one corner pixel onto another, out of the way.
  std::vector<edit::SpotHeal> spots(31, edit::SpotHeal{0.0f, 0.0f, 0.02f, 0.0f, 0.005f, 0});
  const edit::SpotHeal visible{0.25f, 0.5f, 0.75f, 0.5f, 0.25f, 0};
  // Source and destination differ by 5e-7, close enough to count as the same place.
  const edit::SpotHeal self_copy{0.5f, 0.5f, 0.5f + 5e-7f, 0.5f, 0.2f, 0.5f};

  std::vector<edit::SpotHeal> thirty_second = spots;
  // Placed first, so if it took a slot the visible spot would be number 33 and have no effect.
  thirty_second.insert(thirty_second.begin(), self_copy);
  thirty_second.push_back(visible);
  EXPECT_FLOAT_EQ(at(h.with_spots(thirty_second), 10, 10, 0), h.plain_at(30, 10, 0));

  std::vector<edit::SpotHeal> thirty_third = spots;
  // Now 32 real spots come before the visible one, which is ignored, and pixel (10, 10) keeps its
  // plain value.
  thirty_third.push_back(spots[0]);
  thirty_third.push_back(visible);
  EXPECT_FLOAT_EQ(at(h.with_spots(thirty_third), 10, 10, 0), h.plain_at(10, 10, 0));
}

TEST(FinishSpots, EverySpotReadsTheUnhealedInput) {
  FinishHarness h;
  // The second spot's source is the first spot's destination.
  const std::vector<float> healed =
      h.with_spots({{0.25f, 0.5f, 0.75f, 0.5f, 0.2f, 0}, {0.5f, 0.5f, 0.25f, 0.5f, 0.2f, 0}});
  EXPECT_FLOAT_EQ(at(healed, 10, 10, 0), h.plain_at(30, 10, 0));
  // Were spots applied one after another, this pixel would show the value from column 30 that the
  // first spot had put at column 10.
  EXPECT_FLOAT_EQ(at(healed, 20, 10, 0), h.plain_at(10, 10, 0));
}

// Two grid points per axis make 8 entries of 4 bytes. With all of them at 255, every colour maps
// to white and the amount alone decides the result.
edit::CreativeLut constant_white_lut(float amount) {
  return {std::nullopt, 2, std::vector<std::uint8_t>(2 * 2 * 2 * 4, 255), amount};
}

TEST(FinishLut, TheAmountMixesBetweenTheColourAndTheLook) {
  FinishHarness h;
  h.renderer.set_creative_lut(h.device, h.queue, constant_white_lut(0.5f));
  const std::vector<float> half = h.graded(params_with({}));
  // Halfway to white is (p + 1) / 2, so 0.2 becomes 0.6.
  for (std::size_t i = 0; i < half.size(); ++i) ASSERT_NEAR(half[i], (h.plain[i] + 1) / 2, 1e-3) << i;

  // An amount above 1 must not overshoot: the result is exactly white for every input.
  h.renderer.set_creative_lut(h.device, h.queue, constant_white_lut(2));
  for (float value : h.graded(params_with({}))) ASSERT_EQ(value, 1.0f);
}

TEST(FinishLut, TheAtlasIsReadRowByGreenAndColumnByBlueThenRed) {
  // A look that swaps red and blue; linear, so exact between grid points.
  edit::CreativeLut swap{std::nullopt, 2, std::vector<std::uint8_t>(32), 1};
  for (std::uint32_t g = 0; g < 2; ++g)
    for (std::uint32_t b = 0; b < 2; ++b)
      for (std::uint32_t r = 0; r < 2; ++r) {
        // For size 2 a row holds 4 texels, one pair per blue level. Green 1, blue 0, red 1 lands
        // on texel 5, which turns yellow into cyan.
        std::uint8_t *texel = swap.data.data() + (g * 4 + b * 2 + r) * 4;
        texel[0] = static_cast<std::uint8_t>(b * 255);
        texel[1] = static_cast<std::uint8_t>(g * 255);
        texel[2] = static_cast<std::uint8_t>(r * 255);
        texel[3] = 255;
      }
  FinishHarness h;
  h.renderer.set_creative_lut(h.device, h.queue, swap);
  const std::vector<float> swapped = h.graded(params_with({}));
  for (std::size_t i = 0; i < swapped.size(); i += 3) {
    ASSERT_NEAR(swapped[i], h.plain[i + 2], 1e-3) << i;
    ASSERT_NEAR(swapped[i + 1], h.plain[i + 1], 1e-3) << i;
    ASSERT_NEAR(swapped[i + 2], h.plain[i], 1e-3) << i;
  }
}

// A look with no structure, so that a wrong corner or weight shows.
edit::CreativeLut scrambled_lut(std::uint32_t n, std::uint32_t seed, float amount) {
  edit::CreativeLut lut{std::nullopt, n, std::vector<std::uint8_t>(std::size_t{n} * n * n * 4), amount};
  std::uint32_t state = seed;
  for (std::uint8_t &byte : lut.data) {
    state = state * 1664525u + 1013904223u;
    // Unsigned arithmetic wraps at 32 bits, which the generator relies on. The top byte is taken
    // because the low bits of such a sequence repeat after short periods.
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  return lut;
}

// Trilinear interpolation written out corner by corner, point (r, g, b) at
// row g, column b·N + r of the atlas.
std::array<float, 3> looked_up(const edit::CreativeLut &lut, const float *c) {
  const std::uint32_t n = lut.size;
  std::uint32_t lo[3], hi[3];
  float f[3];
  for (int k = 0; k < 3; ++k) {
    // Position on the grid: with n = 5, a channel of 0.6 gives 2.4, so the neighbours are 2 and 3
    // and the fraction is 0.4.
    const float p = std::clamp(c[k], 0.0f, 1.0f) * static_cast<float>(n - 1);
    lo[k] = std::min(static_cast<std::uint32_t>(p), n - 1);
    // A channel of exactly 1 has lo at the last point; the limit keeps hi inside the table, and
    // the fraction of 0 makes the choice harmless.
    hi[k] = std::min(lo[k] + 1, n - 1);
    f[k] = p - static_cast<float>(lo[k]);
  }
  std::array<float, 3> out{};
  for (int corner = 0; corner < 8; ++corner) {
    // Bits 0, 1 and 2 of the corner number choose the upper neighbour for red, green and blue.
    // Corner 5 is thus upper red, lower green, upper blue; the eight weights add up to 1.
    const std::uint32_t r = corner & 1 ? hi[0] : lo[0], g = corner & 2 ? hi[1] : lo[1], b = corner & 4 ? hi[2] : lo[2];
    const float weight =
        (corner & 1 ? f[0] : 1 - f[0]) * (corner & 2 ? f[1] : 1 - f[1]) * (corner & 4 ? f[2] : 1 - f[2]);
    const std::uint8_t *texel = lut.data.data() + (std::size_t{g} * n * n + std::size_t{b} * n + r) * 4;
    for (int ch = 0; ch < 3; ++ch) out[ch] += weight * texel[ch] / 255.0f;
  }
  return out;
}

TEST(FinishLut, EveryPixelIsTheTrilinearLookOfItsColourAndANewTableIsReadAnew) {
  FinishHarness h;
  struct Case {
    std::uint32_t size, seed;
    float amount;
  };
  // Same size twice with other contents: the second must not show the first.
  for (const Case c : {Case{5, 1, 1.0f}, Case{5, 2, 0.7f}, Case{17, 3, 1.0f}, Case{2, 4, 0.5f}}) {
    const edit::CreativeLut lut = scrambled_lut(c.size, c.seed, c.amount);
    h.renderer.set_creative_lut(h.device, h.queue, lut);
    const std::vector<float> looked = h.graded(params_with({}));
    for (std::size_t i = 0; i < looked.size(); i += 3) {
      // Passes a pointer to the pixel's three consecutive floats, so i must advance in steps of 3.
      const std::array<float, 3> expected = looked_up(lut, &h.plain[i]);
      for (int ch = 0; ch < 3; ++ch) {
        const float mixed = std::clamp(h.plain[i + ch] + (expected[ch] - h.plain[i + ch]) * c.amount, 0.0f, 1.0f);
        ASSERT_NEAR(looked[i + ch], mixed, 2e-3) << "size " << c.size << " seed " << c.seed << " at " << i;
      }
    }
  }
}

TEST(FinishLut, UnusableTablesLeaveTheFinishInactive) {
  FinishHarness h;
  edit::CreativeLut short_data = constant_white_lut(1);
  short_data.data.pop_back();
  edit::CreativeLut too_small{std::nullopt, 1, std::vector<std::uint8_t>(4, 255), 1};
  // Four reasons to refuse a table: zero amount, data one byte short, a single grid point per
  // axis, and a NaN amount. No spots or curve are set on this harness, so finish_active depends on
  // the table alone.
  for (const edit::CreativeLut &lut :
       {constant_white_lut(0), short_data, too_small, constant_white_lut(std::numeric_limits<float>::quiet_NaN())}) {
    h.renderer.set_creative_lut(h.device, h.queue, lut);
    EXPECT_FALSE(h.renderer.finish_active());
  }
}

TEST(FinishCurve, TheTableMapsEachChannel) {
  FinishHarness h;
  edit::Curves inverted;
  inverted.rgb = {{0, 1}, {1, 0}};
  h.renderer.set_curve_lut(h.device, h.queue, edit::build_curve_lut(inverted));
  const std::vector<float> curved = h.graded(params_with({}));
  for (std::size_t i = 0; i < curved.size(); ++i) {
    // The expected entry is the nearest of 256, not a blend of two: 0.5 gives 127.5, rounds up to
    // 128 and yields 127 / 255.
    const float index = std::floor(std::clamp(h.plain[i], 0.0f, 1.0f) * 255 + 0.5f);
    ASSERT_NEAR(curved[i], (255 - index) / 255, 1e-3) << i;
  }
}

TEST(FinishTarget, RendersAlternatingBetweenFullSizeAndReducedKeepBothTargets) {
  gpu::Device device;
  gpu::Queue queue;
  finish::EditFinish finish(device);
  // Every call makes a new input texture, so getting an earlier target back shows that targets are
  // kept by size and not by input.
  const auto install = [&](std::uint32_t width, std::uint32_t height) {
    finish.install(device, queue, width, height,
                   device.create_texture({"finish-input", width, height, 1, gpu::TextureFormat::Rgba16Float, 0}));
    return finish.target();
  };
  // Held here, so that a target made anew could never reuse the old one's address.
  const gpu::TextureRef full = install(kFinishWidth, kFinishHeight);
  const gpu::TextureRef reduced = install(kFinishWidth / 2, kFinishHeight / 2);
  EXPECT_NE(reduced, full);
  // Compares references, not contents: going back to a size must return the very same texture
  // instead of allocating another.
  EXPECT_EQ(install(kFinishWidth, kFinishHeight), full);
  EXPECT_EQ(install(kFinishWidth / 2, kFinishHeight / 2), reduced);
  EXPECT_EQ(reduced->width(), kFinishWidth / 2);
}

}  // namespace
}  // namespace vornel::renderer
