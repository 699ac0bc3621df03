// The scope and picker calls: each renders the photo with the request's edit
// and measures the read-back.

#include <nlohmann/json.hpp>

#include "ffi/analysis.h"
#include "ffi/render_request.h"
#include "ffi/session.h"
#include "vornel_ffi.h"

namespace vornel::ffi {
namespace {

// Long edges for requests that give no max_edge of their own.
constexpr std::uint32_t kHistogramLongEdge = 900;
constexpr std::uint32_t kWaveformLongEdge = 700;

// One shape for both kinds of photo: mode and kelvin are filled for a RAW pick and left empty for
// the others, while temperature, tint and sample_rgb are set either way.
struct WhiteBalancePickAnswer {
  float temperature = 0;
  float tint = 0;
  std::optional<std::string> mode;
  std::optional<float> kelvin;
  std::vector<float> sample_rgb;
};

template <class F>
void json_fields(F &f, WhiteBalancePickAnswer &a) {
  f.record("WhiteBalancePickAnswer");
  f.field("temperature", a.temperature);
  f.field("tint", a.tint);
  f.field("mode", a.mode);
  f.field("kelvin", a.kelvin);
  f.field("sampleRgb", a.sample_rgb);
}

// The full-size render the two samplers measure: the request's crop, no stamp.
Expected<const RgbF32Image *, CallError> render_for_sampling(Engine &engine, const FfiWbRequest &request,
                                                             bool preview_allowed) {
  // max_edge is left as render_job_for set it, unlike in the histogram and waveform calls, which
  // choose one.
  auto job = render_job_for(engine, request);
  if (!job) return job.error();
  job->crop = request.crop;
  job->preview_allowed = preview_allowed;
  // Success carries a pointer to an image this function does not own, so callers dereference
  // twice: once for the Expected, once for the pointer.
  return engine.render_full(*job);
}

std::vector<float> rgb_list(const Rgb &rgb) { return {rgb[0], rgb[1], rgb[2]}; }

// Samples a window around the picked point and works out the white balance from its mean. A RAW
// photo gets a new kelvin and tint, any other photo a new temperature and tint in its recipe.
// Nothing is stored in the engine here; the caller gets the values back and has to send them with
// its next request.
std::string pick_answer(Engine &engine, const FfiWbRequest &request) {
  // No preview for a pick, whereas vornel_session_sample_pixel allows one.
  auto image = render_for_sampling(engine, request, false);
  if (!image) return err_json(image.error().message);
  auto sample = window_mean(**image, request.x, request.y, kPickRadius);
  if (!sample) return err_json(sample.error().message);
  // The render succeeded, so the photo is registered.
  const PhotoSource &source = engine.photos.find(request.photo_id)->second.source;
  if (const auto *raw_photo = std::get_if<raw::RawPhoto>(&source)) {
    // The pick needs the kelvin and tint now in force as well as the sample, so they are resolved
    // from the photo and the request first.
    const raw::RawWhiteBalance current = resolve_raw_wb(*raw_photo, request.raw_wb);
    const RawWbPick picked = pick_raw_white_balance(*sample, current.kelvin, current.tint);
    // The picked kelvin is sent under two keys: a pick of 5600 answers 5600 as both temperature
    // and kelvin.
    return ok_json(WhiteBalancePickAnswer{picked.kelvin, picked.tint, "custom", picked.kelvin, rgb_list(*sample)});
  }
  // A missing recipe counts as an empty one and still goes through the clamp. The map that comes
  // back must hold both "temperature" and "tint", since at() throws on a missing name.
  const Recipe moved = pick_recipe_white_balance(*sample, clamp_recipe(request.recipe.value_or(Recipe{})));
  return ok_json(
      WhiteBalancePickAnswer{moved.at("temperature"), moved.at("tint"), std::nullopt, std::nullopt, rgb_list(*sample)});
}

}  // namespace
}  // namespace vornel::ffi

using vornel::ffi::Engine;
using vornel::ffi::err_json;
using vornel::ffi::ok_json;

extern "C" char *vornel_session_histogram(VornelSession *session, const char *request) {
  using vornel::ffi::FfiHistogramRequest;
  return vornel::ffi::session_call<FfiHistogramRequest>(
      session, request, [](Engine &engine, const FfiHistogramRequest &scope) {
        auto job = vornel::ffi::render_job_for(engine, scope);
        if (!job) return err_json(job.error().message);
        job->crop = scope.crop;
        job->stamp = scope.stamp;
        job->max_edge = scope.max_edge.value_or(vornel::ffi::kHistogramLongEdge);
        job->preview_allowed = true;
        // The flag is inverted: pre_curve true turns finish off, while false or a missing value
        // leaves it on.
        job->finish = !scope.pre_curve.value_or(false);
        auto image = engine.render_full(*job);
        if (!image) return err_json(image.error().message);
        return ok_json(vornel::ffi::histogram(**image));
      });
}

extern "C" char *vornel_session_waveform(VornelSession *session, const char *request) {
  using vornel::ffi::FfiWaveformRequest;
  return vornel::ffi::session_call<FfiWaveformRequest>(
      session, request, [](Engine &engine, const FfiWaveformRequest &scope) {
        auto job = vornel::ffi::render_job_for(engine, scope);
        if (!job) return err_json(job.error().message);
        job->crop = scope.crop;
        job->stamp = scope.stamp;
        job->max_edge = scope.max_edge.value_or(vornel::ffi::kWaveformLongEdge);
        job->preview_allowed = true;
        auto image = engine.render_full(*job);
        if (!image) return err_json(image.error().message);
        // Mode, columns and levels are judged only here, so a request refused for them has already
        // paid for the render.
        auto waveform = vornel::ffi::waveform(**image, scope.mode, scope.cols, scope.levels);
        if (!waveform) return err_json(waveform.error().message);
        // waveform_json returns finished JSON text. ok_json would write that text as one quoted
        // string, so the envelope is put around it by hand.
        return "{\"ok\":" + vornel::ffi::waveform_json(*waveform) + "}";
      });
}

extern "C" char *vornel_session_sample_pixel(VornelSession *session, const char *request) {
  using vornel::ffi::FfiWbRequest;
  return vornel::ffi::session_call<FfiWbRequest>(session, request, [](Engine &engine, const FfiWbRequest &point) {
    auto image = vornel::ffi::render_for_sampling(engine, point, true);
    if (!image) return err_json(image.error().message);
    // Uses its own window radius, so the colour reported here can differ from the sampleRgb of a
    // pick at the same point.
    auto sample = vornel::ffi::window_mean(**image, point.x, point.y, vornel::ffi::kSampleRadius);
    if (!sample) return err_json(sample.error().message);
    return ok_json(nlohmann::json{{"rgb", vornel::ffi::rgb_list(*sample)}});
  });
}

extern "C" char *vornel_session_pick_white_balance(VornelSession *session, const char *request) {
  using vornel::ffi::FfiWbRequest;
  return vornel::ffi::session_call<FfiWbRequest>(session, request, [](Engine &engine, const FfiWbRequest &point) {
    return vornel::ffi::pick_answer(engine, point);
  });
}
