// The render calls: a PNG data URL, a raw RGBA8 buffer, and preset previews.

#include <cstdlib>
#include <cstring>

#include <nlohmann/json.hpp>

#include "core/presets.h"
#include "ffi/png_data_url.h"
#include "ffi/render_request.h"
#include "ffi/rgba8.h"
#include "ffi/session.h"
#include "vornel_ffi.h"

namespace vornel::ffi {
namespace {

// Used when a render request carries no max_edge; preset previews fall back to the much smaller
// kPresetLongEdge.
constexpr std::uint32_t kRenderLongEdge = 1800;
constexpr std::uint32_t kPresetLongEdge = 120;

// The answer of vornel_session_render. json_fields below gives each member its camelCase key, so a
// new member needs a line there to reach the caller.
struct FfiPreview {
  std::string photo_id;
  std::uint32_t revision = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::string data_url;
};

template <class F>
void json_fields(F &f, FfiPreview &p) {
  f.record("FfiPreview");
  f.field("photoId", p.photo_id);
  f.field("revision", p.revision);
  f.field("width", p.width);
  f.field("height", p.height);
  f.field("dataUrl", p.data_url);
}

// Shared by the two photo render calls, so a PNG and an RGBA answer to the same request come from
// the same job. The image is handed back as a pointer that the caller reads and does not free. A
// failure to build the job returns before anything is rendered.
Expected<const RgbF32Image *, CallError> render_request(Engine &engine, const FfiRenderRequest &request) {
  auto job = render_job_for(engine, request);
  if (!job) return job.error();
  // Crop, stamp and region are set only on this path; preset previews leave all three at the job's
  // defaults.
  job->crop = request.crop;
  job->stamp = request.stamp;
  if (const std::optional<FfiRegion> &region = request.region)
    job->region = ImageWindow{region->x, region->y, region->width, region->height};
  job->max_edge = request.max_edge.value_or(kRenderLongEdge);
  job->preview_allowed = true;
  return engine.render_full(*job);
}

// One preset preview item: the preset's own values alone, nothing of the
// photo's edit.
nlohmann::json preset_item(Engine &engine, const Req &request, const std::string &name) {
  // An unknown name becomes an item with an error rather than a failed call, as do render and
  // encode failures below, so one bad preset does not cost the others their previews.
  const presets::BuiltInPresetDef *preset = presets::preset_by_name(name);
  if (preset == nullptr) return {{"error", "preset not found"}, {"presetName", name}};
  RenderJob job;
  job.photo_id = request.photo_id;
  job.recipe = clamp_recipe(preset->preset.global);
  // These settings come from the request and are the same for every preset, so the previews differ
  // only by recipe.
  job.raw_wb = request.raw_wb;
  job.lens_correction = request.lens_correction.value_or(false);
  job.manual_distortion = request.manual_distortion.value_or(0.0);
  job.max_edge = request.max_edge.value_or(kPresetLongEdge);
  job.preview_allowed = true;
  auto rendered = engine.render_full(job);
  if (!rendered) return {{"error", rendered.error().message}, {"presetName", name}};
  const RgbF32Image &image = **rendered;
  auto url = png_data_url(image);
  if (!url) return {{"error", url.error().message}, {"presetName", name}};
  return {{"dataUrl", *url}, {"height", image.height}, {"presetName", name}, {"width", image.width}};
}

}  // namespace
}  // namespace vornel::ffi

using vornel::ffi::Engine;
using vornel::ffi::err_json;
using vornel::ffi::FfiRenderRequest;
using vornel::ffi::ok_json;

extern "C" char *vornel_session_render(VornelSession *session, const char *request) {
  return vornel::ffi::session_call<FfiRenderRequest>(
      session, request, [](Engine &engine, const FfiRenderRequest &render) {
        auto rendered = vornel::ffi::render_request(engine, render);
        if (!rendered) return err_json(rendered.error().message);
        const vornel::RgbF32Image &image = **rendered;
        auto url = vornel::ffi::png_data_url(image);
        if (!url) return err_json(url.error().message);
        return ok_json(vornel::ffi::FfiPreview{render.photo_id, render.revision.value_or(0), image.width, image.height,
                                               std::move(*url)});
      });
}

// Hands the pixels over through out_rgba and out_len, and their description as JSON. Both are
// written only on success, so after an error answer they keep whatever the caller put there and
// must not be read as a buffer.
extern "C" char *vornel_session_render_rgba(VornelSession *session, const char *request, uint8_t **out_rgba,
                                            size_t *out_len) {
  // Nothing is rendered for an answer that has nowhere to go.
  if (out_rgba == nullptr || out_len == nullptr) return vornel::ffi::to_cptr(err_json("null pointer"));
  return vornel::ffi::session_call<FfiRenderRequest>(
      session, request, [&](Engine &engine, const FfiRenderRequest &render) {
        auto rendered = vornel::ffi::render_request(engine, render);
        if (!rendered) return err_json(rendered.error().message);
        const vornel::RgbF32Image &image = **rendered;
        // Four bytes per pixel: 1,000 pixels need 4,000 bytes.
        const std::size_t length = image.pixel_count() * 4;
        // Released by vornel_free_bytes, which frees with free().
        auto *buffer = static_cast<std::uint8_t *>(std::malloc(length == 0 ? 1 : length));
        if (buffer == nullptr) return err_json("out of memory");
        vornel::ffi::to_rgba8(image, std::span<std::uint8_t>(buffer, length));
        std::string answer;
        // The buffer is raw malloc memory that no object owns, and building or serialising the
        // JSON can throw. It is freed on that path; ownership passes to the caller only once the
        // answer exists.
        try {
          nlohmann::json ok{{"height", image.height},
                            {"photoId", render.photo_id},
                            {"revision", render.revision.value_or(0)},
                            {"width", image.width}};
          if (render.region) {
            // Where the part lies in the picture, and the picture's size.
            const vornel::ffi::RenderBuffers &buffers = engine.render_buffers;
            ok["x"] = buffers.part.x;
            ok["y"] = buffers.part.y;
            ok["pictureWidth"] = buffers.picture_width;
            ok["pictureHeight"] = buffers.picture_height;
          }
          answer = ok_json(ok);
        } catch (...) {
          std::free(buffer);
          throw;
        }
        *out_rgba = buffer;
        *out_len = length;
        return answer;
      });
}

extern "C" char *vornel_session_render_presets(VornelSession *session, const char *request) {
  using vornel::ffi::Req;
  return vornel::ffi::session_call<Req>(session, request, [](Engine &engine, const Req &previews) {
    nlohmann::json items = nlohmann::json::array();
    // Each name yields one item, in request order and with repeats included. An image is encoded
    // into its item's own string before the next render starts.
    for (const std::string &name : previews.presets) items.push_back(vornel::ffi::preset_item(engine, previews, name));
    return ok_json(items);
  });
}
