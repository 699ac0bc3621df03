#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/edit_state.h"

namespace vornel::edit {

// The painted strokes as one weight in 0..1 per pixel, rows from the top.
// Dabs of one stroke combine by maximum; strokes composite in order, painting
// as c + a(1 − c) and erasing as c(1 − a).
std::vector<float> brush_coverage(const BrushMask& brush, std::uint32_t width, std::uint32_t height);

// The same written over `raster` (width × height weights), rows in parallel.
void brush_coverage_into(const BrushMask& brush, std::uint32_t width, std::uint32_t height, std::span<float> raster);

}  // namespace vornel::edit
