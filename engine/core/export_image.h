#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vornel {

// The image handed between read-back, crop, resize, date stamp and encoder:
// R, G, B floats per pixel, rows from the top, sRGB-encoded, working range 0..1.
struct RgbF32Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<float> rgb;

  static RgbF32Image blank(std::uint32_t width, std::uint32_t height) {
    return {width, height, std::vector<float>(std::size_t{width} * height * 3, 0.0f)};
  }

  std::size_t pixel_count() const { return std::size_t{width} * height; }
  float *row(std::uint32_t y) { return rgb.data() + std::size_t{y} * width * 3; }
  const float *row(std::uint32_t y) const { return rgb.data() + std::size_t{y} * width * 3; }

  bool operator==(const RgbF32Image &) const = default;
};

}  // namespace vornel
