#pragma once

#include <cstdint>

namespace vornel::viewport {

// Where the graded image sits in a target: the offset of the image centre
// from the area centre in target pixels (y grows downward) and the scale in
// target pixels per pixel of the installed image.
struct Viewport {
  float pan_x = 0;
  float pan_y = 0;
  float scale = 1;

  // The centred scale at which the image fits the view less `pad` on every
  // side, within 0.05..64. Computed in floats, so a pad wider than the view
  // leaves a usable size of 1 rather than wrapping around.
  static Viewport fit(std::uint32_t image_width, std::uint32_t image_height, std::uint32_t view_width,
                      std::uint32_t view_height, std::uint32_t pad);

  bool operator==(const Viewport &) const = default;
};

}  // namespace vornel::viewport
