/* The engine's C interface. Every call that takes arguments takes one
 * NUL-terminated UTF-8 JSON text; every text answer is newly allocated and must
 * be handed back to vornel_free_string. Successful answers are {"ok":…},
 * failures {"err":"message"}. */
#ifndef VORNEL_FFI_H
#define VORNEL_FFI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VORNEL_EXPORT __attribute__((visibility("default")))

typedef struct VornelSession VornelSession;

/* Session life. create answers NULL (and writes one line to stderr) when no
 * session can be made. */
VORNEL_EXPORT VornelSession *vornel_session_create(void);
VORNEL_EXPORT void vornel_session_free(VornelSession *session);

/* Presentation surface: layer_ptr is the application's surface, kept alive by
 * the application from a successful attach until detach. */
VORNEL_EXPORT char *vornel_session_attach_surface(VornelSession *session, void *layer_ptr,
                                                  const char *request);
VORNEL_EXPORT void vornel_session_detach_surface(VornelSession *session);
VORNEL_EXPORT char *vornel_session_resize_surface(VornelSession *session, const char *request);
VORNEL_EXPORT char *vornel_session_present(VornelSession *session, const char *request);

/* Photos. Input buffers are borrowed for the duration of the call. */
VORNEL_EXPORT char *vornel_session_open(VornelSession *session, const char *request);
VORNEL_EXPORT char *vornel_session_open_decoded(VornelSession *session, const char *request,
                                                const uint8_t *rgba, size_t len);
VORNEL_EXPORT char *vornel_session_open_raw_bytes(VornelSession *session, const char *request,
                                                  const uint8_t *bytes, size_t len);
VORNEL_EXPORT char *vornel_session_close_photo(VornelSession *session, const char *request);
VORNEL_EXPORT char *vornel_session_cache_lut(VornelSession *session, const char *request);

/* Rendering. render_rgba hands over a buffer the caller releases with
 * vornel_free_bytes and the same length. */
VORNEL_EXPORT char *vornel_session_render(VornelSession *session, const char *request);
VORNEL_EXPORT char *vornel_session_render_rgba(VornelSession *session, const char *request,
                                               uint8_t **out_rgba, size_t *out_len);
VORNEL_EXPORT char *vornel_session_render_presets(VornelSession *session, const char *request);

/* Analysis. */
VORNEL_EXPORT char *vornel_session_histogram(VornelSession *session, const char *request);
VORNEL_EXPORT char *vornel_session_waveform(VornelSession *session, const char *request);
VORNEL_EXPORT char *vornel_session_sample_pixel(VornelSession *session, const char *request);
VORNEL_EXPORT char *vornel_session_pick_white_balance(VornelSession *session, const char *request);

/* Export and display. */
VORNEL_EXPORT char *vornel_session_export(VornelSession *session, const char *request);
VORNEL_EXPORT char *vornel_session_set_display_profile(VornelSession *session, const char *request);

/* Catalogue: the first four answer bare JSON, without the envelope. */
VORNEL_EXPORT char *vornel_capabilities(void);
VORNEL_EXPORT char *vornel_param_specs(void);
VORNEL_EXPORT char *vornel_default_recipe(void);
VORNEL_EXPORT char *vornel_preset_list(void);
VORNEL_EXPORT char *vornel_preset_full(const char *request);
VORNEL_EXPORT char *vornel_preset_recipe(const char *request);

/* AI and LUT text. vornel_ai_build_request answers the bare request body, or "{}". */
VORNEL_EXPORT char *vornel_ai_build_request(const char *request);
VORNEL_EXPORT char *vornel_ai_apply_edit(const char *request);
VORNEL_EXPORT char *vornel_parse_cube_lut(const char *request);

/* RAW helpers; these take no session. */
VORNEL_EXPORT char *vornel_thumbnail(const char *request);
VORNEL_EXPORT char *vornel_rawd_set_path(const char *request);

/* Release of answers and pixel buffers. */
VORNEL_EXPORT void vornel_free_string(char *text);
VORNEL_EXPORT void vornel_free_bytes(uint8_t *bytes, size_t len);

#ifdef __cplusplus
}
#endif

#endif
