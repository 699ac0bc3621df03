/*
 * Computes the centred scale at which an image fits a padded view.
 */
#include "core/viewport.h"

#include <algorithm>

namespace vornel::viewport {

namespace {
constexpr float kMinScale = 0.05f;
constexpr float kMaxScale = 64.0f;

// Treats a zero side as 1, so the fit does not divide by zero.
float at_least_one(std::uint32_t value) { return static_cast<float>(std::max<std::uint32_t>(value, 1)); }
}  // namespace

Viewport Viewport::fit(std::uint32_t image_width, std::uint32_t image_height, std::uint32_t view_width,
                       std::uint32_t view_height, std::uint32_t pad) {
  const float margin = 2.0f * static_cast<float>(pad);
  const float usable_width = std::max(at_least_one(view_width) - margin, 1.0f);
  const float usable_height = std::max(at_least_one(view_height) - margin, 1.0f);
  // The tighter side decides: 6000 × 4000 in a 1000 × 800 view with pad 50 gives the smaller of
  // 900 ÷ 6000 and 700 ÷ 4000, 0.15.
  const float scale = std::min(usable_width / at_least_one(image_width), usable_height / at_least_one(image_height));
  return {0, 0, std::clamp(scale, kMinScale, kMaxScale)};
}

}  // namespace vornel::viewport
