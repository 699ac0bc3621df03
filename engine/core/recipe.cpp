/*
 * Builds complete recipes by walking the contract's parameters instead of the given keys, so the
 * result has one entry for each parameter name.
 */
#include "core/recipe.h"

#include <algorithm>
#include <cmath>

#include "core/recipe_contract.h"

namespace vornel {

Recipe clamp_recipe(const Recipe &recipe) {
  Recipe clamped;
  for (const recipe::ParamSpec &spec : recipe::param_specs()) {
    const auto given = recipe.find(spec.name);
    // Tested before the limits below, which would let a NaN through and turn an infinity into an
    // end of the range.
    float value = given == recipe.end() || !std::isfinite(given->second) ? spec.default_value : given->second;
    value = std::min(std::max(value, spec.min), spec.max);
    clamped.emplace(spec.name, value);
  }
  return clamped;
}

Recipe default_recipe() {
  Recipe defaults;
  for (const recipe::ParamSpec &spec : recipe::param_specs()) {
    defaults.emplace(spec.name, spec.default_value);
  }
  return defaults;
}

}  // namespace vornel
