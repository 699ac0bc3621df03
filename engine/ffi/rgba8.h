#pragma once

#include <cstdint>
#include <span>

#include "core/export_image.h"

namespace vornel::ffi {

// The read-back image as R, G, B, 255 bytes. `out` holds 4 bytes per pixel.
void to_rgba8(const RgbF32Image &image, std::span<std::uint8_t> out);

}  // namespace vornel::ffi
