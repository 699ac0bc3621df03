#pragma once

#include "core/recipe.h"
#include "ffi/engine.h"
#include "ffi/render_job.h"

namespace vornel::ffi {

// What every rendering request shares: its recipe clamped (an absent one
// gives every parameter its default), its edit state resolved against the
// LUT cache, its white balance, lens switch and distortion. The caller adds
// size, crop, stamp and switches.
template <class Request>
Expected<RenderJob, CallError> render_job_for(const Engine &engine, const Request &request) {
  auto edit_state = engine.resolve_edit_state(request.edit_state);
  if (!edit_state) return edit_state.error();
  RenderJob job;
  job.photo_id = request.photo_id;
  job.recipe = clamp_recipe(request.recipe.value_or(Recipe{}));
  job.raw_wb = request.raw_wb;
  job.lens_correction = request.lens_correction.value_or(false);
  job.manual_distortion = request.manual_distortion.value_or(0.0);
  job.edit_state = std::move(*edit_state);
  return job;
}

}  // namespace vornel::ffi
