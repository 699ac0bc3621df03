#pragma once

#include <algorithm>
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

// A rectangle of an image's pixels: a part of a picture read back alone.
struct ImageWindow {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  // The whole of an image of this size.
  static ImageWindow whole(std::uint32_t width, std::uint32_t height) { return {0, 0, width, height}; }
  // The part of this window inside an image of the given size; empty when
  // none is.
  ImageWindow within(std::uint32_t image_width, std::uint32_t image_height) const {
    const std::uint32_t left = std::min(x, image_width), top = std::min(y, image_height);
    return {left, top, std::min(width, image_width - left), std::min(height, image_height - top)};
  }
  bool operator==(const ImageWindow &) const = default;
};

}  // namespace vornel
