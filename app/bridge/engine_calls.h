#pragma once

// The engine library's C interface as a table of entry points. The
// application calls the engine only through such a table, so that one built
// from another library (a scripted stand-in in the tests) can take its place.

#include "vornel_ffi.h"

namespace vornel::bridge {

struct EngineCalls {
  decltype(&vornel_session_create) session_create;
  decltype(&vornel_session_free) session_free;
  decltype(&vornel_session_attach_surface) session_attach_surface;
  decltype(&vornel_session_detach_surface) session_detach_surface;
  decltype(&vornel_session_resize_surface) session_resize_surface;
  decltype(&vornel_session_present) session_present;
  decltype(&vornel_session_open) session_open;
  decltype(&vornel_session_open_decoded) session_open_decoded;
  decltype(&vornel_session_close_photo) session_close_photo;
  decltype(&vornel_session_cache_lut) session_cache_lut;
  decltype(&vornel_session_render) session_render;
  decltype(&vornel_session_render_rgba) session_render_rgba;
  decltype(&vornel_session_render_presets) session_render_presets;
  decltype(&vornel_session_histogram) session_histogram;
  decltype(&vornel_session_waveform) session_waveform;
  decltype(&vornel_session_sample_pixel) session_sample_pixel;
  decltype(&vornel_session_pick_white_balance) session_pick_white_balance;
  decltype(&vornel_session_export) session_export;
  decltype(&vornel_session_set_display_profile) session_set_display_profile;
  decltype(&vornel_capabilities) capabilities;
  decltype(&vornel_param_specs) param_specs;
  decltype(&vornel_default_recipe) default_recipe;
  decltype(&vornel_preset_list) preset_list;
  decltype(&vornel_preset_full) preset_full;
  decltype(&vornel_parse_cube_lut) parse_cube_lut;
  decltype(&vornel_ai_build_request) ai_build_request;
  decltype(&vornel_ai_apply_edit) ai_apply_edit;
  decltype(&vornel_thumbnail) thumbnail;
  decltype(&vornel_free_string) free_string;
  decltype(&vornel_free_bytes) free_bytes;
};

// The engine library the application is linked with.
const EngineCalls &linkedEngineCalls();

}  // namespace vornel::bridge
