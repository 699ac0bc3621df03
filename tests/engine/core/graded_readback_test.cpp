// Reading the graded frame back: whole, or reduced on the way with the same
// filter as reducing a whole read-back, into buffers kept between calls.

#include "core/graded_readback.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/crop.h"
#include "gpu/device.h"
#include "gpu/half.h"
#include "gpu/readback.h"

namespace vornel {
namespace {

gpu::TextureRef textured_frame(gpu::Device &device, std::uint32_t width, std::uint32_t height) {
  gpu::TextureRef texture = device.create_texture({"frame", width, height, 1, gpu::TextureFormat::Rgba16Float, 0});
  for (std::uint32_t y = 0; y < height; ++y) {
    HalfBits *row = texture->row<HalfBits>(y);
    for (std::uint32_t x = 0; x < width; ++x) {
      const float edge = (x / 7 + y / 5) % 2 ? 0.9f : 0.1f;
      const float values[4] = {edge, static_cast<float>(x) / width, 1.2f - static_cast<float>(y) / height, 0.5f};
      for (int c = 0; c < 4; ++c) row[x * 4 + c] = float_to_half(values[c]);
    }
  }
  return texture;
}

RgbF32Image whole(const gpu::Device &device, const gpu::Texture &texture) {
  gpu::RgbReadBack read = gpu::read_rgba16f(device, texture).value();
  return {read.width, read.height, std::move(read.pixels)};
}

TEST(GradedReadBack, ReducedOnTheWayMatchesReducingTheWholeFrame) {
  gpu::Device device;
  RgbF32Image out;
  struct Case {
    std::uint32_t width, height, long_edge;
  };
  // Large, then smaller, then larger again: kept buffers must not leak old pixels.
  for (const Case c : {Case{301, 170, 120}, Case{90, 200, 33}, Case{640, 64, 200}}) {
    const gpu::TextureRef frame = textured_frame(device, c.width, c.height);
    const RgbF32Image reference = resize_to_long_edge(whole(device, *frame), c.long_edge);
    read_back_resized(*frame, long_edge_size(c.width, c.height, c.long_edge), out);
    ASSERT_EQ(out.width, reference.width);
    ASSERT_EQ(out.height, reference.height);
    ASSERT_EQ(out.rgb.size(), reference.rgb.size());
    for (std::size_t i = 0; i < out.rgb.size(); ++i)
      ASSERT_NEAR(out.rgb[i], reference.rgb[i], 1e-6f) << c.width << " " << i;

    read_back_rgb(*frame, out);
    EXPECT_EQ(out, whole(device, *frame)) << c.width;
  }
}

// A crop reduced on the way, its rows read or cut as the filter asks for
// them, is the whole crop reduced: straight between pixels, turned and
// mirrored, and straightened with keystones (resampled).
TEST(GradedReadBack, ACropReducedOnTheWayIsTheWholeCropReduced) {
  gpu::Device device;
  const gpu::TextureRef frame = textured_frame(device, 301, 170);
  const crop::CropState crops[] = {
      {.x = 0.1007f, .y = 0.0987f, .w = 0.7012f, .h = 0.6521f},
      {.x = 0.05f, .y = 0.2f, .w = 0.8f, .h = 0.7f, .rotate_quarters = 1, .flip_horizontal = true},
      {.x = 0.1f, .y = 0.1f, .w = 0.8f, .h = 0.8f, .angle = 7.5f, .rotate_quarters = 3, .horizontal = 20},
  };
  RgbF32Image out, cropped, reference;
  for (const crop::CropState &c : crops) {
    crop::apply_crop_to_plane(*frame, c, cropped);
    for (const std::uint32_t long_edge : {90u, 37u}) {
      SCOPED_TRACE(::testing::Message() << "turned " << int(c.rotate_quarters) << " to " << long_edge);
      const ImageSize size = long_edge_size(cropped.width, cropped.height, long_edge);
      resize_into(cropped, size, reference);
      read_back_cropped_resized(*frame, c, size, out);
      ASSERT_EQ(out.width, reference.width);
      ASSERT_EQ(out.height, reference.height);
      for (std::size_t i = 0; i < out.pixel_count() * 3; ++i) ASSERT_NEAR(out.rgb[i], reference.rgb[i], 1e-6f) << i;
    }
  }
}

}  // namespace
}  // namespace vornel
