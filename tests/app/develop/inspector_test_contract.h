#pragma once

#include "bridge/recipe_contract.h"

namespace vornel::develop::test {

// A contract small enough to reason about: two Light sliders, the white
// balance with one colour slider, one slider each for Effects, Colour Mix
// and the tone curve, and Detail unless left out.
inline bridge::RecipeContract smallInspectorContract(bool withDetail = true) {
  bridge::RecipeContract contract;
  const auto add = [&](const char *name, const char *group) {
    contract.parameters.append(
        bridge::ParamSpec{.name = name, .label = name, .group = group, .min = -1, .max = 1, .step = 0.01});
  };
  for (const char *name : {"exposure", "contrast"}) add(name, "Light");
  for (const char *name : {"temperature", "tint", "saturation"}) add(name, "Color");
  add("clarity", "Effects");
  if (withDetail) add("sharpness", "Detail");
  add("hslRedSat", "Color Mix");
  add("toneLights", "Curve");
  return contract;
}

}  // namespace vornel::develop::test
