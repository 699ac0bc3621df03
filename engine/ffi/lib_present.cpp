// The present call: grades the photo (or takes the last graded frame) and
// draws it into the application's surface at the requested placement.

#include <algorithm>
#include <variant>

#include <nlohmann/json.hpp>

#include "core/edit_masks.h"
#include "core/recipe.h"
#include "ffi/present_pad.h"
#include "ffi/present_surface.h"
#include "ffi/requests.h"
#include "ffi/session.h"
#include "vornel_ffi.h"

namespace vornel::ffi {
namespace {

// A frame that could not be shown is still an ok answer, with "presented" false. The revision is
// echoed, or 0 when the request gave none.
std::string presented(bool shown, const FfiPresentRequest &request) {
  return ok_json(nlohmann::json{{"presented", shown}, {"revision", request.revision.value_or(0)}});
}

// The before image: the photo as shot, uncorrected, at the contract defaults.
std::optional<CallError> activate_before(Engine &engine, const std::string &photo_id) {
  return engine.activate_for(photo_id, false, std::nullopt, false, 0.0);
}

std::optional<CallError> activate_edited(Engine &engine, const FfiPresentRequest &request) {
  return engine.activate_for(request.photo_id, false, request.raw_wb, request.lens_correction.value_or(false),
                             request.manual_distortion.value_or(0.0));
}

// The destination of one present call: the lent pixels as a render target, and the image's
// placement in them. It points at the drawable's memory without owning it, so it must not outlive
// the drawable.
struct Frame {
  renderer::SurfaceTexture target;
  viewport::Viewport placement;
  renderer::Rect whole() const { return {0, 0, target.width, target.height}; }
};

// The area passed to the renderer is the full target for every caller, and only the scissor
// narrows what is touched. The two split halves therefore share one geometry and meet without a
// shift at the split.
void draw_pass(Engine &engine, gpu::CommandEncoder &encoder, const char *label, const Frame &frame,
               renderer::LoadOp load, renderer::Rect scissor) {
  renderer::RenderPass pass(encoder, label, frame.target, load);
  engine.renderer.render_in_area_with_scissor(engine.queue, pass, frame.target.width, frame.target.height,
                                              frame.whole(), scissor, frame.placement);
}

// Before left of splitX, after right of it. The before half is graded and
// drawn first so that the graded frame and the activation left behind are
// the edited ones: a later viewport-only redraw shows the edit, not the
// before image alone.
std::optional<CallError> draw_split(Engine &engine, const FfiPresentRequest &request, const Recipe &recipe,
                                    const std::optional<edit::NativeEditState> &edit_state, const Frame &frame) {
  // The clamp keeps the unsigned width of the after half from wrapping. With a target 1000 wide,
  // split_x 400 gives rectangles 400 and 600 wide, while split_x 1200 becomes 1000 and leaves the
  // after half 0 wide.
  const std::uint32_t split = std::min(*request.split_x, frame.target.width);
  const Recipe before = clamp_recipe(Recipe{});
  engine.sync_gpu_finish(std::nullopt, false);
  engine.sync_gpu_masks(before, std::nullopt);
  if (auto failed = activate_before(engine, request.photo_id)) return failed;
  engine.renderer.set_render_params(engine.queue, recipe_to_render_params(before));
  gpu::CommandEncoder before_encoder("vornel-split-before");
  engine.renderer.encode_grade(before_encoder);
  draw_pass(engine, before_encoder, "vornel-split-before", frame, renderer::LoadOp::Clear,
            {0, 0, split, frame.target.height});
  // Submitted before the edited activation and parameters replace the before ones in the shared
  // renderer; the after half then goes into an encoder of its own.
  engine.queue.submit(std::move(before_encoder).finish());

  if (auto failed = activate_edited(engine, request)) return failed;
  engine.sync_gpu_finish(edit_state, true);
  engine.sync_gpu_masks(recipe, std::nullopt);
  engine.renderer.set_render_params(engine.queue, recipe_to_render_params(recipe));
  gpu::CommandEncoder encoder("vornel-metal");
  engine.renderer.encode_grade(encoder);
  // Load keeps the before pixels already drawn left of the split; Clear here would wipe them.
  draw_pass(engine, encoder, "vornel-split-after", frame, renderer::LoadOp::Load,
            {split, 0, frame.target.width - split, frame.target.height});
  engine.queue.submit(std::move(encoder).finish());
  return std::nullopt;
}

// Draws one image over the full target, either the edit or, with show_before, the photo at default
// settings. present() has already activated the edited photo, so only the before case activates
// again.
std::optional<CallError> draw_whole(Engine &engine, const FfiPresentRequest &request, const Recipe &recipe,
                                    const std::optional<edit::NativeEditState> &edit_state, const Frame &frame) {
  const bool before = request.show_before.value_or(false);
  const bool masked =
      !before && edit_state && std::any_of(edit_state->masks.begin(), edit_state->masks.end(), edit::mask_has_effect);
  if (before) {
    if (auto failed = activate_before(engine, request.photo_id)) return failed;
  }
  const Recipe graded = before ? clamp_recipe(Recipe{}) : recipe;
  engine.sync_gpu_finish(edit_state, !before);
  engine.sync_gpu_masks(graded, masked ? edit_state : std::nullopt);
  engine.renderer.set_render_params(engine.queue, recipe_to_render_params(graded));
  gpu::CommandEncoder encoder("vornel-metal");
  // With effective masks the grade is submitted by the renderer as a graph of its own, ahead of
  // this encoder, which then carries just the draw. Without them, grade and draw share the
  // encoder.
  if (masked) {
    engine.renderer.submit_graph(engine.device, engine.queue);
  } else {
    engine.renderer.encode_grade(encoder);
  }
  draw_pass(engine, encoder, "vornel-present", frame, renderer::LoadOp::Clear, frame.whole());
  engine.queue.submit(std::move(encoder).finish());
  return std::nullopt;
}

void draw_viewport_only(Engine &engine, const Frame &frame) {
  gpu::CommandEncoder encoder("vornel-metal");
  // A full-size export grades its rows without the grade target, leaving
  // the grade marked changed: the frame shows the last grade asked for.
  if (engine.renderer.grade().changed()) engine.renderer.encode_grade(encoder);
  draw_pass(engine, encoder, "vornel-viewport-present", frame, renderer::LoadOp::Clear, frame.whole());
  engine.queue.submit(std::move(encoder).finish());
}

// A request without a recipe only redraws the last graded frame at a new placement; one with a
// recipe grades again, split or whole. The photo and the surface are checked before a drawable is
// acquired, and an error return after that drops `drawable`, whose destructor gives it back to the
// surface unpresented.
std::string present(Engine &engine, const FfiPresentRequest &request) {
  const bool viewport_only = !request.recipe;
  constexpr const char *kNoGradedFrame = "viewport present has no graded frame for this photo";
  if (viewport_only) {
    // The last graded frame is usable only if it belongs to this very photo; otherwise another
    // photo's pixels would be shown for this id.
    if (engine.active_photo != request.photo_id || !engine.renderer.present_source()) return err_json(kNoGradedFrame);
  } else if (auto failed = activate_edited(engine, request)) {
    return err_json(failed->message);
  }
  const auto photo = engine.photos.find(request.photo_id);
  if (photo == engine.photos.end()) return err_json(kNoGradedFrame);
  const std::uint32_t image_width = source_width(photo->second.source);
  const std::uint32_t image_height = source_height(photo->second.source);
  if (!engine.surface) return err_json("no surface attached");

  Acquired acquired = engine.surface->acquire();
  if (auto *failure = std::get_if<std::string>(&acquired)) return err_json(*failure);
  if (std::holds_alternative<NoDrawable>(acquired)) return presented(false, request);
  LentDrawable drawable = std::get<LentDrawable>(std::move(acquired));
  const VornelDrawable &buffer = drawable.buffer();

  Frame frame;
  frame.target = {reinterpret_cast<std::byte *>(buffer.pixels), buffer.width, buffer.height, buffer.stride,
                  engine.surface->renderer_format()};
  const viewport::Viewport fit =
      viewport::Viewport::fit(image_width, image_height, buffer.width, buffer.height, present_pad(request.pad));
  float preview_factor = 1.0f;
  const auto graded_size = engine.renderer.image_size();
  // Scales count in full-size pixels, but with an active preview the kept frame can be smaller. A
  // photo 6000 pixels wide graded at 1500 gives a factor of 4, so a scale of 0.25 becomes 1 and
  // the image keeps its size on screen. The width check prevents a division by zero.
  if (viewport_only && engine.active_preview && graded_size && graded_size->width != 0) {
    preview_factor = static_cast<float>(image_width) / static_cast<float>(graded_size->width);
  }
  frame.placement = {request.pan_x.value_or(0.0f), request.pan_y.value_or(0.0f),
                     preview_factor * request.scale.value_or(fit.scale)};

  const Recipe recipe = clamp_recipe(request.recipe.value_or(Recipe{}));
  auto edit_state = engine.resolve_edit_state(request.edit_state);
  if (!edit_state) return err_json(edit_state.error().message);

  std::optional<CallError> failed;
  if (viewport_only) {
    draw_viewport_only(engine, frame);
  } else if (request.split_x) {
    failed = draw_split(engine, request, recipe, *edit_state, frame);
  } else {
    failed = draw_whole(engine, request, recipe, *edit_state, frame);
  }
  if (failed) return err_json(failed->message);
  // Reached only when drawing succeeded; it consumes the drawable, so the destructor no longer
  // discards it.
  std::move(drawable).present();
  return presented(true, request);
}

}  // namespace
}  // namespace vornel::ffi

extern "C" char *vornel_session_present(VornelSession *session, const char *request) {
  return vornel::ffi::session_call<vornel::ffi::FfiPresentRequest>(session, request, vornel::ffi::present);
}
