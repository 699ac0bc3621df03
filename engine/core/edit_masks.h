#pragma once

#include <cstdint>
#include <vector>

#include "core/edit_state.h"
#include "core/recipe_map.h"

namespace vornel::edit {

// Whether the mask changes the picture: some offset is finite and above 1e-6
// in magnitude, and a brush mask also has a painting stroke with a point.
bool mask_has_effect(const LocalMask& mask);

// The recipe the mask's region is graded with: the base plus every finite
// offset (a key the base lacks starts at 0), clamped by the contract.
Recipe recipe_with_mask_delta(const Recipe& base, const LocalMask& mask);

// The painted strokes as one weight in 0..1 per pixel, rows from the top.
// Dabs of one stroke combine by maximum; strokes composite in order, painting
// as c + a(1 − c) and erasing as c(1 − a).
std::vector<float> brush_coverage(const BrushMask& brush, std::uint32_t width, std::uint32_t height);

}  // namespace vornel::edit
