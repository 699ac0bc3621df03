#pragma once

#include <cmath>
#include <cstdint>
#include <span>

#include "core/export_image.h"

namespace vornel::ffi {

// A read-back value limited to 0..1 (NaN as 0) and scaled to 0..top, rounded
// half away from zero: the level of every 8-bit conversion and scope bin.
inline std::uint32_t unit_level(float value, std::uint32_t top) {
  // NaN fails the first comparison and lands on 0.
  const float limited = value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
  return static_cast<std::uint32_t>(std::lround(limited * static_cast<float>(top)));
}

// The read-back image as R, G, B, 255 bytes. `out` holds 4 bytes per pixel.
void to_rgba8(const RgbF32Image& image, std::span<std::uint8_t> out);

}  // namespace vornel::ffi
