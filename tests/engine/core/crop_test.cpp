/*
 * Checks crops on images whose pixels can be told apart, so that a wrong coordinate shows as a
 * wrong value. The first tests cover the clamping of a crop's fields; the next take apply_crop
 * through quarter turns, mirrors, whole-pixel rectangles, straightening and keystone. The last one
 * uses apply_crop as the reference for apply_crop_to_plane, which crops straight from a GPU
 * texture and must give the same floats.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "core/crop.h"
#include "support/crop_window_cases.h"
#include "gpu/device.h"
#include "gpu/half.h"
#include "gpu/readback.h"

namespace vornel::crop {
namespace {

// Pixel p of a W × H image holds (p, p + 0.25, p + 0.5) so that every pixel
// can be traced.
RgbF32Image numbered(std::uint32_t w, std::uint32_t h) {
  // At these sizes p and the quarter steps added to it are exact in a float, so pixels that are
  // only moved can be compared without a tolerance.
  RgbF32Image image = RgbF32Image::blank(w, h);
  for (std::size_t p = 0; p < image.pixel_count(); ++p)
    for (int c = 0; c < 3; ++c) image.rgb[p * 3 + c] = static_cast<float>(p) + 0.25f * c;
  return image;
}

// In a numbered image the red channel is the pixel's own number.
float red(const RgbF32Image &image, std::uint32_t x, std::uint32_t y) { return image.row(y)[x * 3]; }

CropState full() { return CropState{}; }

TEST(CropClamp, SanitisesEveryField) {
  CropState c = full();
  c.w = 0.001f;
  c.h = 3.0f;
  c.x = 0.9f;
  c.y = -1.0f;
  c.angle = 60.0f;
  c.horizontal = 250.0f;
  c.vertical = std::numeric_limits<float>::quiet_NaN();
  c.rotate_quarters = 5;
  // The size is settled before the position is judged: w rises to 0.01, which leaves x room up to
  // 0.99, so 0.9 stays; h falls to 1, which leaves y only 0. Five quarter turns are one, and NaN
  // becomes 0.
  const CropState once = clamped(c);
  EXPECT_FLOAT_EQ(once.w, 0.01f);
  EXPECT_FLOAT_EQ(once.h, 1.0f);
  EXPECT_FLOAT_EQ(once.x, 0.9f);
  EXPECT_FLOAT_EQ(once.y, 0.0f);
  EXPECT_FLOAT_EQ(once.angle, 45.0f);
  EXPECT_FLOAT_EQ(once.horizontal, 100.0f);
  EXPECT_FLOAT_EQ(once.vertical, 0.0f);
  EXPECT_EQ(once.rotate_quarters, 1);

  CropState wide = full();
  wide.x = 0.9f;
  wide.w = 0.5f;
  wide.angle = -80.0f;
  wide.horizontal = -std::numeric_limits<float>::infinity();
  // With a width of 0.5 the left edge can be at most 0.5, so x moves and the width stays. An
  // infinite horizontal goes to 0, unlike the finite 250 above, which stops at its limit of 100.
  const CropState w = clamped(wide);
  EXPECT_FLOAT_EQ(w.x, 0.5f);
  EXPECT_FLOAT_EQ(w.angle, -45.0f);
  EXPECT_FLOAT_EQ(w.horizontal, 0.0f);

  const CropState twice = clamped(once);
  // Clamping a clamped crop must change nothing. Comparing raw bytes would show even a 0 that
  // turned into -0.
  EXPECT_EQ(std::memcmp(&twice, &once, sizeof once), 0);
}

TEST(CropApply, IdentityAndEmptyImagesComeBackUnchanged) {
  const RgbF32Image image = numbered(5, 4);
  EXPECT_EQ(apply_crop(image, full()), image);
  CropState nearly = full();
  // Half a millionth off the full width and an angle of 1e-7 still count as no crop, so the image
  // comes back without being resampled.
  nearly.w = 0.9999995f;
  nearly.angle = 1e-7f;
  EXPECT_EQ(apply_crop(image, nearly), image);
  CropState turn = full();
  turn.rotate_quarters = 1;
  // An image without pixels is handed back before any turn: a quarter turn would have swapped the
  // height from 3 to 0.
  EXPECT_EQ(apply_crop(RgbF32Image{0, 3, {}}, turn).height, 3u);
}

TEST(CropApply, QuarterTurnsAndMirrors) {
  const RgbF32Image image = numbered(3, 2);  // 0 1 2 / 3 4 5
  struct Case {
    std::uint8_t quarters;
    bool flip_h, flip_v;
    std::uint32_t width, height;
    // The source pixel number for each output pixel, row by row: one turn clockwise gives 3 0 / 4
    // 1 / 5 2.
    std::array<int, 6> order;
  };
  // Five quarters act as one. The last case fixes the order, turn first and mirror second: 3 0 / 4
  // 1 / 5 2 mirrored is 0 3 / 1 4 / 2 5, while mirroring first would give 5 2 / 4 1 / 3 0.
  const Case cases[] = {
      {1, false, false, 2, 3, {3, 0, 4, 1, 5, 2}}, {5, false, false, 2, 3, {3, 0, 4, 1, 5, 2}},
      {2, false, false, 3, 2, {5, 4, 3, 2, 1, 0}}, {3, false, false, 2, 3, {2, 5, 1, 4, 0, 3}},
      {0, true, true, 3, 2, {5, 4, 3, 2, 1, 0}},   {0, true, false, 3, 2, {2, 1, 0, 5, 4, 3}},
      {0, false, true, 3, 2, {3, 4, 5, 0, 1, 2}},  {1, true, false, 2, 3, {0, 3, 1, 4, 2, 5}},
  };
  for (const Case &c : cases) {
    CropState crop = full();
    crop.rotate_quarters = c.quarters;
    crop.flip_horizontal = c.flip_h;
    crop.flip_vertical = c.flip_v;
    const RgbF32Image out = apply_crop(image, crop);
    SCOPED_TRACE(::testing::Message() << int(c.quarters) << c.flip_h << c.flip_v);
    ASSERT_EQ(out.width, c.width);
    ASSERT_EQ(out.height, c.height);
    for (int i = 0; i < 6; ++i) {
      EXPECT_FLOAT_EQ(out.rgb[i * 3], static_cast<float>(c.order[i]));
      // Blue is checked beside red, so that a pixel's channels have to move together.
      EXPECT_FLOAT_EQ(out.rgb[i * 3 + 2], c.order[i] + 0.5f);
    }
  }
  // The top-right pixel of a quarter turn clockwise is the source's top-left.
  CropState turn = full();
  turn.rotate_quarters = 1;
  EXPECT_FLOAT_EQ(red(apply_crop(image, turn), 1, 0), 0.0f);
}

TEST(CropApply, AStraightRectangleCutsTheWholePixelsNearestItsEdges) {
  for (const test::CropWindowCase &c : test::cropWindowCases) {
    SCOPED_TRACE(c.name);
    const RgbF32Image image = numbered(c.photoWidth, c.photoHeight);
    CropState turn = full();
    turn.rotate_quarters = static_cast<std::uint8_t>(c.quarters);
    // The rectangle is measured on the picture after its quarter turn, so the expected pixels are
    // looked up in the turned image, shifted by the window's left and top.
    const RgbF32Image turned = apply_crop(image, turn);
    // Read from the request's doubles, as the engine reads a crop.
    CropState crop = turn;
    crop.x = static_cast<float>(c.x);
    crop.y = static_cast<float>(c.y);
    crop.w = static_cast<float>(c.w);
    crop.h = static_cast<float>(c.h);
    const RgbF32Image out = apply_crop(image, crop);
    ASSERT_EQ(out.width, c.width);
    ASSERT_EQ(out.height, c.height);
    // The first pixel, one inside and the last: together they catch a shifted window and one that
    // ends at the wrong edge.
    for (auto [j, i] : {std::pair{0u, 0u}, std::pair{c.width / 2, c.height / 3}, std::pair{c.width - 1, c.height - 1}})
      EXPECT_EQ(red(out, j, i), red(turned, c.left + j, c.top + i)) << j << "," << i;
  }
}

TEST(CropApply, TinyRectanglesStillAnswerOnePixel) {
  CropState c = full();
  // 0.01 is also the smallest width and height that clamping leaves.
  c.w = c.h = 0.01f;
  const RgbF32Image out = apply_crop(numbered(40, 30), c);
  EXPECT_EQ(out.width, 1u);  // 0.4 rounds to 0, raised to 1
  EXPECT_EQ(out.height, 1u);
}

TEST(CropApply, StraighteningKeepsTheSizeAndRepeatsEdgePixels) {
  RgbF32Image image = RgbF32Image::blank(60, 40);
  // Red alone is set, 0.5 everywhere and then 1 in the top row, so a sample tells whether it came
  // from that row.
  for (std::size_t p = 0; p < image.pixel_count(); ++p) image.rgb[p * 3] = 0.5f;
  for (std::uint32_t x = 0; x < 60; ++x) image.row(0)[x * 3] = 1.0f;  // bright top row
  CropState c = full();
  c.angle = 10.0f;
  const RgbF32Image out = apply_crop(image, c);
  ASSERT_EQ(out.width, 60u);
  ASSERT_EQ(out.height, 40u);
  // The sampling grid turns with the angle: its top-left corner reaches above
  // the picture and repeats the top row, the top-right stays inside.
  EXPECT_FLOAT_EQ(red(out, 0, 0), 1.0f);
  EXPECT_FLOAT_EQ(red(out, 59, 0), 0.5f);
  EXPECT_FLOAT_EQ(red(out, 30, 20), 0.5f);
}

TEST(CropApply, StrongKeystoneNeverDividesBelowTheFloor) {
  CropState c = full();
  // Both keystone values stand at the ends of their range, in opposite directions, where the
  // perspective divisor varies most.
  c.horizontal = -100.0f;
  c.vertical = 100.0f;
  const RgbF32Image out = apply_crop(numbered(30, 20), c);
  ASSERT_EQ(out.width, 30u);
  for (float v : out.rgb) {
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_GE(v, 0.0f);
    // The last of the 600 pixels holds 599 to 599.5, so a larger result could not be a blend of
    // source pixels.
    EXPECT_LE(v, 599.5f);
  }
}

// A graded plane whose texels all differ, so that a texel read from the
// wrong place shows.
gpu::TextureRef numbered_plane(gpu::Device &device, std::uint32_t w, std::uint32_t h) {
  // For the 37 by 23 plane below the highest index is 22 * 37 + 36 = 850, so red stays under 1,
  // where a half float holds steps of 1/1024 exactly and no two texels round to the same value.
  gpu::TextureRef plane = device.create_texture({"plane", w, h, 1, gpu::TextureFormat::Rgba16Float, 0});
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c)
        plane->row<HalfBits>(y)[x * 4 + c] = float_to_half(static_cast<float>(y * w + x) / 1024 + 0.3f * c);
  return plane;
}

CropState crop_of(float x, float y, float w, float h, float angle, std::uint8_t quarters, float horizontal,
                  float vertical, bool flip_h, bool flip_v) {
  // The braces fill CropState by position, so a change in the order of its members would change
  // what the cases below mean.
  return CropState{x, y, w, h, angle, quarters, horizontal, vertical, flip_h, flip_v};
}

TEST(CropPlane, ReadsTheSameValuesAsCroppingTheWholeReadBack) {
  gpu::Device device;
  const gpu::TextureRef plane = numbered_plane(device, 37, 23);
  const gpu::RgbReadBack read = gpu::read_rgba16f(device, *plane).value();
  // The reference path: the whole texture is read back to floats first and cropped afterwards.
  const RgbF32Image whole{read.width, read.height, read.pixels};
  // One output kept across the cases, as the engine keeps it between renders.
  RgbF32Image out;
  const CropState cases[] = {
      full(),
      crop_of(0.1f, 0.2f, 0.8f, 0.5f, 0, 0, 0, 0, false, false),
      crop_of(0.15f, 0.05f, 0.6f, 0.85f, 0, 2, 0, 0, true, false),
      crop_of(0.25f, 0.3f, 0.5f, 0.45f, 0, 0, 0, 0, false, true),
      crop_of(0.05f, 0.1f, 0.6f, 0.7f, 7.5f, 0, 0, 0, false, false),
      crop_of(0.2f, 0.1f, 0.5f, 0.8f, -30, 0, 40, -25, false, false),
      crop_of(0, 0, 1, 1, 0, 1, 0, 0, false, false),
      crop_of(0, 0, 1, 1, 0, 2, 0, 0, false, false),
      crop_of(0, 0, 1, 1, 0, 3, 0, 0, true, false),
      crop_of(0, 0, 1, 1, 0, 0, 0, 0, true, true),
      crop_of(0.1f, 0.3f, 0.7f, 0.4f, 12, 1, 0, 0, false, true),
      crop_of(0.3f, 0, 0.5f, 0.9f, -3, 3, 10, 0, true, false),
      crop_of(0, 0.2f, 0.4f, 0.3f, 0, 2, 0, 60, true, true),
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const RgbF32Image expected = apply_crop(whole, cases[i]);
    // out still has the size and pixels of the case before. The first case fills the whole plane
    // and several later ones are smaller, so leftovers would show in the comparison.
    apply_crop_to_plane(*plane, cases[i], out);
    ASSERT_EQ(out.width, expected.width) << "case " << i;
    ASSERT_EQ(out.height, expected.height) << "case " << i;
    // No tolerance: both paths have to pick the same texels and come to the same floats, also
    // where an angle or keystone makes them blend.
    ASSERT_EQ(out.rgb, expected.rgb) << "case " << i;
  }
}

}  // namespace
}  // namespace vornel::crop
