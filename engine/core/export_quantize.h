#pragma once

#include <cstdint>

namespace vornel {

// Float colour to an integer sample: clamp to 0..1 (NaN counts as 0), scale,
// round half away from zero. No dithering anywhere in the engine.
inline std::uint32_t quantize_unit(float value, float full_scale) {
  const float clamped = value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;  // NaN fails `> 0`
  // std::round without the library call: the fraction of a non-negative
  // float below 2^24 is exact, so this rounds exactly as round() does, and
  // loops over samples vectorise.
  const float scaled = clamped * full_scale;
  const auto whole = static_cast<std::uint32_t>(scaled);
  return whole + (scaled - static_cast<float>(whole) >= 0.5f ? 1u : 0u);
}

inline std::uint8_t quantize_u8(float value) {
  return static_cast<std::uint8_t>(quantize_unit(value, 255.0f));
}

inline std::uint16_t quantize_u16(float value) {
  return static_cast<std::uint16_t>(quantize_unit(value, 65535.0f));
}

}  // namespace vornel
