// The display profile call: the table that maps presented frames into the
// screen's profile or a proof space.

#include <nlohmann/json.hpp>

#include "core/color_display_lut.h"
#include "ffi/base64.h"
#include "ffi/session.h"
#include "vornel_ffi.h"

namespace vornel::ffi {
namespace {

// A missing or unknown word falls through to sRGB without an error; an empty optional compares
// unequal to each of the words.
color::ColorProfile proof_space(const std::optional<std::string> &word) {
  if (word == "adobeRgb") return color::ColorProfile::adobe_rgb();
  if (word == "displayP3") return color::ColorProfile::display_p3();
  if (word == "prophotoRgb") return color::ColorProfile::prophoto_rgb();
  return color::ColorProfile::srgb();
}

// ICC data wins over the space word, which is read only when the data is missing or an empty
// string. Data that fails to decode or parse is an error and does not fall back to the word.
Expected<color::ColorProfile, CallError> display_profile(const FfiDisplayProfileRequest &request) {
  if (!request.icc_base64 || request.icc_base64->empty()) return proof_space(request.space);
  auto icc = base64_decode_lines(*request.icc_base64);
  if (!icc) return CallError{"invalid base64 ICC data"};
  auto profile = color::ColorProfile::from_icc("display", std::move(*icc));
  if (!profile) return CallError{profile.error().message()};
  return std::move(*profile);
}

std::string set_display_profile(Engine &engine, const FfiDisplayProfileRequest &request) {
  auto profile = display_profile(request);
  if (!profile) return err_json(profile.error().message);
  // The table is built in full before the renderer is touched, so a failure up to this point
  // leaves the table set earlier in use.
  auto lut = color::display_lut_for_profile(*profile);
  if (!lut) return err_json(lut.error().message());
  engine.renderer.set_display_lut(engine.device, engine.queue, *lut);
  return ok_json(nlohmann::json{{"applied", true}});
}

}  // namespace
}  // namespace vornel::ffi

extern "C" char *vornel_session_set_display_profile(VornelSession *session, const char *request) {
  using vornel::ffi::FfiDisplayProfileRequest;
  return vornel::ffi::session_call<FfiDisplayProfileRequest>(session, request, vornel::ffi::set_display_profile);
}
