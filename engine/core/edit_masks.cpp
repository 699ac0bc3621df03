/*
 * Decides whether a local mask matters and merges its offsets into a recipe; both functions pass
 * over non-finite offsets.
 */
#include "core/edit_masks.h"

#include <algorithm>
#include <cmath>

#include "core/recipe.h"

namespace vornel::edit {

namespace {
constexpr float kNoOffset = 1e-6f;

bool has_point(const BrushStroke &stroke) { return stroke.pts.size() >= 2; }
}  // namespace

bool mask_has_effect(const LocalMask &mask) {
  const bool offsets = std::any_of(mask.delta.begin(), mask.delta.end(), [](const auto &entry) {
    // The finite test is needed for infinity, which would pass the magnitude test.
    return std::isfinite(entry.second) && std::fabs(entry.second) > kNoOffset;
  });
  if (!offsets) return false;
  if (mask.kind != MaskKind::Brush) return true;
  return std::any_of(mask.brush.strokes.begin(), mask.brush.strokes.end(),
                     [](const BrushStroke &stroke) { return !stroke.erase && has_point(stroke); });
}

Recipe recipe_with_mask_delta(const Recipe &base, const LocalMask &mask) {
  Recipe combined = base;
  for (const auto &[key, offset] : mask.delta) {
    if (std::isfinite(offset)) combined[key] += offset;  // a missing key starts at 0
  }
  // Clamping comes last, so the limits apply to the sums and not to the separate offsets.
  return clamp_recipe(combined);
}

}  // namespace vornel::edit
