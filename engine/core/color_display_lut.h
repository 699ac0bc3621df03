#pragma once

#include <cstdint>
#include <vector>

#include "core/color_error.h"
#include "core/color_profile.h"
#include "base/expected.h"

namespace vornel::color {

// A 3D table mapping sRGB-encoded output to the display's profile. Entry
// (r, g, b) starts at float ((b × size + g) × size + r) × 3; grid point i
// stands for i / (size − 1).
struct DisplayLut {
  std::uint32_t size = 0;
  std::vector<float> data;

  static DisplayLut identity(std::uint32_t size);
};

inline constexpr std::uint32_t kDisplayLutSize = 17;

Expected<DisplayLut, ColorError> display_lut_for_profile(const ColorProfile &display);

}  // namespace vornel::color
