/*
 * C entry points for a session's lifetime, for closing a photo and for storing a cube LUT. Create
 * and free work on the bare session pointer, while the other two go through session_call, which
 * hands them the parsed request and the engine.
 */
#include <nlohmann/json.hpp>

#include "core/edit_cube_lut.h"
#include "ffi/requests.h"
#include "ffi/session.h"
#include "gpu/image_allocator.h"
#include "vornel_ffi.h"

using vornel::ffi::Engine;

extern "C" VornelSession *vornel_session_create(void) {
  try {
    return new VornelSession();
  } catch (...) {
    // No exception may cross the C boundary and there is no session to answer through, so the
    // fault is reported separately and the caller gets null.
    vornel::ffi::report_create_failure(vornel::ffi::current_fault().message);
    return nullptr;
  }
}

// Takes no lock: the caller guarantees that no call on the session runs.
extern "C" void vornel_session_free(VornelSession *session) {
  // Deleted first, so that memory the session gives up can be returned too.
  delete session;
  vornel::gpu::return_free_memory();
}

extern "C" char *vornel_session_close_photo(VornelSession *session, const char *request) {
  using vornel::ffi::CloseReq;
  return vornel::ffi::session_call<CloseReq>(session, request, [](Engine &engine, const CloseReq &close) {
    engine.close_photo(close.photo_id);
    return vornel::ffi::ok_json(nlohmann::json::object());
  });
}

extern "C" char *vornel_session_cache_lut(VornelSession *session, const char *request) {
  using vornel::ffi::FfiCubeRequest;
  return vornel::ffi::session_call<FfiCubeRequest>(session, request, [](Engine &engine, const FfiCubeRequest &cube) {
    auto lut = vornel::edit::parse_cube_lut(cube.text);
    if (!lut) return vornel::ffi::err_json(vornel::edit::cube_lut_refusal);
    return vornel::ffi::ok_json(nlohmann::json{{"lutId", engine.cache_lut(std::move(*lut))}});
  });
}
