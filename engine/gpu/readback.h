#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "gpu/device.h"
#include "gpu/texture.h"

namespace vornel::gpu {

// A read-back image: three floats per pixel (R, G, B), rows top to bottom.
struct RgbReadBack {
  std::vector<float> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Whether the staging buffer that reading the texture back needs (rows padded
// to 256 bytes) stays within the device's buffer limit.
bool fits_readback(const Device &device, const Texture &texture);

// Reads an Rgba16Float texture as float RGB, alpha dropped. Answers nothing
// when the texture has another format, or when the staging buffer the copy
// needs (rows padded to 256 bytes) would exceed the device's buffer limit.
std::optional<RgbReadBack> read_rgba16f(const Device &device, const Texture &texture);

}  // namespace vornel::gpu
