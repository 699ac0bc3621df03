/*
 * Checks that a texture reads back as tightly packed RGB floats. The result is optional, and the
 * refusals are checked through its being empty. Each test makes its own device, since the device
 * carries the size limit.
 */
#include "gpu/readback.h"

#include <gtest/gtest.h>

#include "gpu/half.h"

namespace vornel::gpu {
namespace {

TEST(ReadBack, AnswersRgbFloatsRowsFromTheTopWithoutAlpha) {
  Device device;
  TextureRef t = device.create_texture({"t", 3, 2, 1, TextureFormat::Rgba16Float, CopySrc});
  for (std::uint32_t y = 0; y < 2; ++y) {
    for (std::uint32_t x = 0; x < 3; ++x) {
      // A texel is four halves, so x * 4 steps over whole texels; the alpha value of 0.25 would
      // show up if it were kept.
      HalfBits *texel = t->row<HalfBits>(y) + x * 4;
      texel[0] = float_to_half(static_cast<float>(x));
      texel[1] = float_to_half(static_cast<float>(y));
      texel[2] = float_to_half(0.5f);
      texel[3] = float_to_half(0.25f);
    }
  }
  const std::optional<RgbReadBack> image = read_rgba16f(device, *t);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 3u);
  EXPECT_EQ(image->height, 2u);
  const std::vector<float> expected = {0, 0, 0.5f, 1, 0, 0.5f, 2, 0, 0.5f, 0, 1, 0.5f, 1, 1, 0.5f, 2, 1, 0.5f};
  EXPECT_EQ(image->pixels, expected);
}

TEST(ReadBack, RefusesWhatExceedsTheDeviceBufferLimit) {
  // 33 texels of 8 bytes pad to a 512-byte row; two rows need 1024 bytes.
  Device roomy(1024), tight(1023);
  TextureRef on_roomy = roomy.create_texture({"t", 33, 2, 1, TextureFormat::Rgba16Float, CopySrc});
  TextureRef on_tight = tight.create_texture({"t", 33, 2, 1, TextureFormat::Rgba16Float, CopySrc});
  // The limit is inclusive: 1024 bytes pass a limit of 1024 but not one of 1023.
  EXPECT_TRUE(read_rgba16f(roomy, *on_roomy));
  EXPECT_FALSE(read_rgba16f(tight, *on_tight));
}

TEST(ReadBack, RefusesOtherFormats) {
  Device device;
  TextureRef t = device.create_texture({"t", 2, 2, 1, TextureFormat::R32Float, CopySrc});
  EXPECT_FALSE(read_rgba16f(device, *t));
}

}  // namespace
}  // namespace vornel::gpu
