#pragma once

#include <cstdint>
#include <vector>

#include "core/edit_state.h"
#include "core/recipe_map.h"

namespace vornel::edit {

// Whether the mask changes the picture: some offset is finite and above 1e-6
// in magnitude, and a brush mask also has a painting stroke with a point.
bool mask_has_effect(const LocalMask &mask);

// The recipe the mask's region is graded with: the base plus every finite
// offset (a key the base lacks starts at 0), clamped by the contract.
Recipe recipe_with_mask_delta(const Recipe &base, const LocalMask &mask);

}  // namespace vornel::edit
