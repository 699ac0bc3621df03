#pragma once

#include <cstdint>

namespace vornel {

// Float colour to an integer level, the one rounding rule of every 8- and
// 16-bit output (exports, present, read-backs, scopes, tables): clamp to 0..1
// (NaN counts as 0), scale to 0..top, round half away from zero. No
// dithering anywhere in the engine. Written without a library call because
// the present path runs it three times per displayed pixel; the fraction
// test is exact for every level below 2^24.
inline std::uint32_t quantize_unit(float value, float top) {
  const float clamped = value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;  // NaN fails `> 0`
  const float scaled = clamped * top;
  const auto whole = static_cast<std::uint32_t>(scaled);
  return whole + (scaled - static_cast<float>(whole) >= 0.5f ? 1u : 0u);
}

inline std::uint8_t quantize_u8(float value) { return static_cast<std::uint8_t>(quantize_unit(value, 255.0f)); }

inline std::uint16_t quantize_u16(float value) { return static_cast<std::uint16_t>(quantize_unit(value, 65535.0f)); }

}  // namespace vornel
