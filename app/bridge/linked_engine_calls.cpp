/*
 * Gathers the linked engine library's C functions into one table, so that callers such as
 * takeAnswer reach them through an EngineCalls reference.
 */
#include "bridge/engine_calls.h"

namespace vornel::bridge {

const EngineCalls &linkedEngineCalls() {
  // Built once, on the first call, and shared from then on. Entries are matched by position, so
  // their order must follow EngineCalls; swapping two functions of the same signature would still
  // compile and call the wrong one.
  static const EngineCalls calls{
      vornel_session_create,
      vornel_session_free,
      vornel_session_attach_surface,
      vornel_session_detach_surface,
      vornel_session_resize_surface,
      vornel_session_present,
      vornel_session_open,
      vornel_session_open_decoded,
      vornel_session_close_photo,
      vornel_session_cache_lut,
      vornel_session_render,
      vornel_session_render_rgba,
      vornel_session_render_presets,
      vornel_session_histogram,
      vornel_session_waveform,
      vornel_session_sample_pixel,
      vornel_session_pick_white_balance,
      vornel_session_export,
      vornel_session_set_display_profile,
      vornel_capabilities,
      vornel_param_specs,
      vornel_default_recipe,
      vornel_preset_list,
      vornel_preset_full,
      vornel_parse_cube_lut,
      vornel_ai_build_request,
      vornel_ai_apply_edit,
      vornel_thumbnail,
      vornel_free_string,
      vornel_free_bytes,
  };
  return calls;
}

}  // namespace vornel::bridge
