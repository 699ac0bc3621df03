#pragma once

#include <cstdint>

#include "core/export_image.h"

namespace vornel {

struct ImageSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const ImageSize&) const = default;
};

// The size resize_to_long_edge produces: scaled in double precision, each side
// rounded half away from zero and at least 1; the same size when nothing
// shrinks.
ImageSize long_edge_size(std::uint32_t width, std::uint32_t height, std::uint32_t long_edge);

// Shrinks the image so that its longer side is long_edge, with a separable
// Lanczos-3 filter (vertical pass first) and the result clamped to 0..1.
// Never enlarges: a long edge of 0, or one not below the longer side, answers an
// unchanged copy.
RgbF32Image resize_to_long_edge(const RgbF32Image& image, std::uint32_t long_edge);

}  // namespace vornel
