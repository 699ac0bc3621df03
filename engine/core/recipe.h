#pragma once

#include "core/recipe_map.h"
#include "core/render_params.h"

// Operations every render, analysis and export applies to the recipe it is
// given; all read the built-in contract (core/recipe_contract.h) and may run
// on any thread.
namespace vornel {

// Every contract parameter inside its range: a missing or non-finite value
// takes the default, others are limited to min..max; keys that name no
// parameter are dropped. Never fails.
Recipe clamp_recipe(const Recipe &recipe);

// Every contract parameter at its default.
Recipe default_recipe();

// The recipe's share of the grade's uniform block, in the grade's units.
// Clamps the recipe first, so any recipe is accepted.
RenderParams recipe_to_render_params(const Recipe &recipe);

}  // namespace vornel
