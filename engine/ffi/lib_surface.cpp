/*
 * Attaches, resizes and detaches the surface that present draws into, held as the engine's
 * optional `surface`. Attach opens the caller's surface, matches the renderer's present format to
 * it, configures its size and only then stores it; resize needs one stored, and detach drops it.
 * One surface is held at a time, so replacing it takes a detach first.
 */
#include <mutex>

#include <nlohmann/json.hpp>

#include "ffi/present_surface.h"
#include "ffi/requests.h"
#include "ffi/session.h"
#include "vornel_ffi.h"

using vornel::ffi::Engine;
using vornel::ffi::err_json;
using vornel::ffi::ok_json;

extern "C" char *vornel_session_attach_surface(VornelSession *session, void *layer_ptr, const char *request) {
  using vornel::ffi::FfiAttachRequest;
  // Checked outside session_call, so this answer comes without the session or the request being
  // looked at.
  if (layer_ptr == nullptr) return vornel::ffi::answer([] { return err_json("null layer_ptr"); });
  return vornel::ffi::session_call<FfiAttachRequest>(
      session, request, [&](Engine &engine, const FfiAttachRequest &attach) {
        if (engine.surface) return err_json("surface already attached; detach it before attaching a new surface");
        auto surface = vornel::ffi::PresentSurface::open(*static_cast<const VornelSurface *>(layer_ptr));
        if (!surface) return err_json(surface.error());
        // The present pipeline writes linear light for an sRGB surface to
        // encode and encoded values for a plain one; it outlives the surface.
        if (engine.renderer.present_format() != surface->renderer_format()) {
          engine.renderer.set_present_format(surface->renderer_format());
        }
        // Configured before it is stored, so a refusal leaves the engine with no surface and the
        // caller can attach again.
        if (const std::string refusal = surface->configure(attach.width, attach.height); !refusal.empty()) {
          return err_json(refusal);
        }
        engine.surface = std::move(*surface);
        return ok_json(nlohmann::json{{"attached", true}});
      });
}

extern "C" char *vornel_session_resize_surface(VornelSession *session, const char *request) {
  using vornel::ffi::FfiResizeRequest;
  return vornel::ffi::session_call<FfiResizeRequest>(session, request,
                                                     [](Engine &engine, const FfiResizeRequest &resize) {
                                                       if (!engine.surface) return err_json("no surface attached");
                                                       engine.surface->reconfigure(resize.width, resize.height);
                                                       return ok_json(nlohmann::json{{"resized", true}});
                                                     });
}

// Answers nothing; a poisoned session keeps its surface, as every other call
// leaves a poisoned session's state alone.
extern "C" void vornel_session_detach_surface(VornelSession *session) {
  if (session == nullptr) return;
  // Detach bypasses session_call and so takes the session's lock itself; without it the surface
  // could vanish under a running present.
  std::lock_guard guard(session->lock);
  if (!session->poisoned) session->engine.surface.reset();
}
