/*
 * Checks how float scene pixels are packed into RGBA half-float bytes by reading them back as
 * 16-bit values and comparing bit patterns, where 0x3C00 is 1 and 0x7C00 is infinity.
 */
#include "core/scene_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "gpu/half.h"

namespace vornel::raw {
namespace {

std::vector<HalfBits> halves_of(const std::vector<std::byte> &bytes) {
  std::vector<HalfBits> halves(bytes.size() / 2);
  // Copying avoids reading the bytes through a pointer of another type and alignment.
  std::memcpy(halves.data(), bytes.data(), halves.size() * 2);
  return halves;
}

TEST(SceneToRgba16f, FloorsNegativesAndNanKeepsHeadroomAndAddsOpaqueAlpha) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const SceneImage scene{2, 1, {1.0f, -0.5f, nan, 70000.0f, 1.5f, 0.25f}};
  const std::vector<HalfBits> h = halves_of(scene_to_rgba16f_bytes(scene));
  ASSERT_EQ(h.size(), 8u);
  EXPECT_EQ(h[0], 0x3C00);
  EXPECT_EQ(h[1], 0x0000);
  EXPECT_EQ(h[2], 0x0000);
  EXPECT_EQ(h[3], 0x3C00);
  EXPECT_EQ(h[4], 0x7C00);  // beyond the half range: infinity
  EXPECT_EQ(half_to_float(h[5]), 1.5f);
  EXPECT_EQ(half_to_float(h[6]), 0.25f);
  EXPECT_EQ(h[7], 0x3C00);
}

TEST(SceneToRgba16f, PacksOnlyWholeTriples) {
  const SceneImage scene{2, 1, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f}};
  // Seven floats hold two triples and the seventh is left out; 2 pixels × 4 halves × 2 bytes is
  // 16.
  EXPECT_EQ(scene_to_rgba16f_bytes(scene).size(), 16u);
}

TEST(SceneToRgba16f, RoundsToNearestEven) {
  // 1 + 2^-11 lies halfway between 1 and the next half; ties go to even (1).
  const SceneImage scene{1, 1, {1.0f + 0x1p-11f, 1.0f + 3 * 0x1p-11f, 0.0f}};
  const std::vector<HalfBits> h = halves_of(scene_to_rgba16f_bytes(scene));
  EXPECT_EQ(h[0], 0x3C00);
  // 3 × 2^-11 lies halfway between one and two steps of 2^-10, and the even one is two.
  EXPECT_EQ(h[1], 0x3C02);
}

}  // namespace
}  // namespace vornel::raw
