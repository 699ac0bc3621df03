#include <gtest/gtest.h>

#include <vector>

#include "core/masks.h"
#include "gpu/half.h"

namespace vornel::masks {
namespace {

// Blends a one-row base (given RGB per pixel) toward a local image of constant
// `local` with the uniform, answering the output's red channel.
std::vector<float> blend_red(const std::vector<std::array<float, 3>> &base_rgb, float local, const MaskUniform &u) {
  gpu::Device device;
  gpu::Queue queue;
  MaskBlend blend(device);
  const auto width = static_cast<std::uint32_t>(base_rgb.size());
  blend.ensure(device, width, 1);
  const Scratch &s = *blend.scratch();
  for (std::uint32_t x = 0; x < width; ++x) {
    HalfBits *b = s.t0->row<HalfBits>(0) + x * 4;
    HalfBits *l = s.local->row<HalfBits>(0) + x * 4;
    for (int c = 0; c < 3; ++c) {
      b[c] = float_to_half(base_rgb[x][c]);
      l[c] = float_to_half(local);
    }
    b[3] = l[3] = float_to_half(1);
  }
  gpu::BufferRef uniform = device.create_buffer("vornel-mask-uniform", sizeof(MaskUniform));
  queue.write_buffer(*uniform, 0, std::as_bytes(std::span{&u, 1}));
  gpu::CommandEncoder encoder("test");
  blend.encode_blend(encoder, s.t0, s.local, s.out, uniform, blend.dummy_coverage());
  queue.submit(std::move(encoder).finish());
  std::vector<float> red;
  for (std::uint32_t x = 0; x < width; ++x) red.push_back(half_to_float(s.out->row<HalfBits>(0)[x * 4]));
  return red;
}

MaskUniform everywhere() {
  edit::LocalMask mask;
  mask.kind = edit::MaskKind::Linear;
  mask.linear = {-2, 0, -1, 0};  // the whole image lies beyond the second point
  return mask_uniform(mask);
}

TEST(MaskBlend, TheLuminanceRangeGatesByTheRunningImage) {
  MaskUniform u = everywhere();
  u.lum = {0.4f, 0.6f, 0.1f, 0};
  const std::vector<float> red = blend_red({{0.5f, 0.5f, 0.5f}, {0.2f, 0.2f, 0.2f}}, 0.9f, u);
  EXPECT_NEAR(red[0], 0.9f, 1e-3);
  EXPECT_NEAR(red[1], 0.2f, 1e-3);
}

TEST(MaskBlend, TheColourRangeMeasuresHueAcrossTheRedSeam) {
  MaskUniform u = everywhere();
  u.color = {1, 350, 0.2f, 0};
  // Hue 10 is 20 degrees from 350: diff 1/9, inside the range; hue 120 is far outside.
  const std::vector<float> red = blend_red({{0.6f, 0.1f, 0.0f}, {0.1f, 0.6f, 0.1f}}, 0.9f, u);
  EXPECT_NEAR(red[0], 0.9f, 1e-3);
  EXPECT_NEAR(red[1], 0.1f, 1e-3);
}

TEST(MaskBlend, ZeroWeightPassesTheBaseThroughAndPositiveWeightClamps) {
  edit::LocalMask nowhere;
  nowhere.radial = {0.5f, 0.5f, 0, 0, 0, 0};  // radius 0 is held at 1e-4
  const std::vector<float> kept = blend_red({{1.5f, 0, 0}, {0.3f, 0, 0}}, 0.9f, mask_uniform(nowhere));
  EXPECT_EQ(kept[0], 1.5f);  // above 1, unclamped where the weight is 0
  EXPECT_NEAR(kept[1], 0.3f, 1e-3);

  nowhere.inverted = true;
  const std::vector<float> inverted = blend_red({{0.3f, 0, 0}}, 1.7f, mask_uniform(nowhere));
  EXPECT_EQ(inverted[0], 1.0f);
}

}  // namespace
}  // namespace vornel::masks
