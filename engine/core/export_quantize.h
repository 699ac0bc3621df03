#pragma once

#include <cmath>
#include <cstdint>

namespace vornel {

// Float colour to an integer sample: clamp to 0..1 (NaN counts as 0), scale,
// round half away from zero. No dithering anywhere in the engine.
inline std::uint32_t quantize_unit(float value, float full_scale) {
  const float clamped = value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;  // NaN fails `> 0`
  return static_cast<std::uint32_t>(std::round(clamped * full_scale));
}

inline std::uint8_t quantize_u8(float value) {
  return static_cast<std::uint8_t>(quantize_unit(value, 255.0f));
}

inline std::uint16_t quantize_u16(float value) {
  return static_cast<std::uint16_t>(quantize_unit(value, 65535.0f));
}

}  // namespace vornel
