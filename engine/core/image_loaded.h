#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/color_profile.h"
#include "gpu/image_allocator.h"

namespace vornel {

// A decoded ordinary image: upright 8-bit RGBA in sRGB with straight alpha,
// rows from the top, plus the profile the file came in (the pixels have
// already been converted out of it).
struct LoadedImage {
  ImageBytes rgba;  // width × height × 4
  color::ColorProfile profile;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

}  // namespace vornel
