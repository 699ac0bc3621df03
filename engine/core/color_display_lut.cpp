/*
 * Samples the sRGB-to-display conversion on a grid: the identity table supplies the grid colours,
 * and the profile transform replaces them with display values or returns its error.
 */
#include "core/color_display_lut.h"

#include <algorithm>

#include "core/color_transform.h"

namespace vornel::color {

DisplayLut DisplayLut::identity(std::uint32_t size) {
  DisplayLut lut;
  lut.size = size;
  const std::size_t n = size;
  lut.data.resize(n * n * n * 3);
  // Size 17 divides by 16, so point 8 is 0.5. The minimum of 2 avoids dividing by zero at size 1.
  const float divisor = static_cast<float>(std::max<std::uint32_t>(size, 2) - 1);
  std::size_t at = 0;
  for (std::size_t b = 0; b < n; ++b)
    for (std::size_t g = 0; g < n; ++g)
      for (std::size_t r = 0; r < n; ++r) {
        lut.data[at++] = static_cast<float>(r) / divisor;
        lut.data[at++] = static_cast<float>(g) / divisor;
        lut.data[at++] = static_cast<float>(b) / divisor;
      }
  return lut;
}

Expected<DisplayLut, ColorError> display_lut_for_profile(const ColorProfile &display) {
  DisplayLut lut = DisplayLut::identity(kDisplayLutSize);
  auto converted = transform_srgb_to_profile_rgb_f32(lut.data, display);
  if (!converted) return converted.error();
  lut.data = std::move(*converted);
  return lut;
}

}  // namespace vornel::color
