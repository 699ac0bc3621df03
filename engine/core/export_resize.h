#pragma once

#include <cstdint>

#include "core/export_image.h"

namespace vornel {

// Shrinks the image so that its longer side is long_edge, with a separable
// Lanczos-3 filter (vertical pass first) and the result clamped to 0..1.
// Never enlarges: a long edge of 0, or one not below the longer side, answers an
// unchanged copy.
RgbF32Image resize_to_long_edge(const RgbF32Image& image, std::uint32_t long_edge);

}  // namespace vornel
