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

/* ---- Presentation surface ------------------------------------------------
 * The application lends the engine a CPU surface: it owns the pixel buffers,
 * the engine draws graded frames into them and hands each drawn buffer back
 * for display. A double-buffered widget keeps two buffers: acquire lends the
 * one not on screen, present swaps it in.
 *
 * Threads: the engine calls the callbacks on the thread of the engine call
 * (attach, resize or present) while it holds the session lock, never later
 * and never from a thread of its own. A callback must not call into the same
 * session. present may therefore run on the application's engine thread: a
 * widget swaps its buffers under its own lock there and schedules its repaint
 * on the interface thread.
 *
 * Lifetime: the application keeps the VornelSurface, its format list and
 * whatever `context` points to alive from a successful attach until
 * vornel_session_detach_surface (or vornel_session_free) returns. The engine
 * never frees any of it. A failed attach keeps nothing. */

#define VORNEL_SURFACE_VERSION 1u

/* Pixel formats a surface may offer. The engine draws the four 8-bit ones,
 * preferring them in the order listed; with an sRGB format it writes
 * sRGB-encoded bytes exactly as with the plain one, which a CPU buffer shows
 * as they are. Alpha is always written opaque. The others can be offered
 * (an HDR surface may) but attach refuses a surface that offers only them. */
typedef enum VornelPixelFormat {
  VORNEL_PIXEL_BGRA8_UNORM_SRGB = 1, /* bytes B, G, R, A (Qt's ARGB32 on little-endian) */
  VORNEL_PIXEL_RGBA8_UNORM_SRGB = 2, /* bytes R, G, B, A */
  VORNEL_PIXEL_BGRA8_UNORM = 3,
  VORNEL_PIXEL_RGBA8_UNORM = 4,
  VORNEL_PIXEL_RGBA16_FLOAT = 5,
  VORNEL_PIXEL_RGB10A2_UNORM = 6
} VornelPixelFormat;

/* How the surface is to be set up: at attach, at every resize and when an
 * outdated or lost surface is set up again before a second acquire. */
typedef struct VornelSurfaceConfig {
  uint32_t format;            /* a VornelPixelFormat the surface offered */
  uint32_t width;             /* physical pixels, at least 1 */
  uint32_t height;            /* physical pixels, at least 1 */
  uint32_t max_frame_latency; /* buffers the engine may have drawn ahead: 2 */
} VornelSurfaceConfig;

/* One buffer lent by acquire: 4 bytes per pixel in the configured format,
 * rows `stride` bytes apart, top row first. Its size is what the engine
 * draws to (normally the configured size). */
typedef struct VornelDrawable {
  uint8_t *pixels;
  uint32_t width;
  uint32_t height;
  size_t stride;    /* at least width * 4 */
  void *buffer_tag; /* the application's own; handed back untouched */
} VornelDrawable;

/* The outcomes of acquire. With SUCCESS or SUBOPTIMAL the drawable is filled
 * in and lent to the engine until it comes back through present or discard.
 * TIMEOUT and OCCLUDED mean no buffer now: the engine draws nothing and
 * answers "presented":false. OUTDATED and LOST make the engine configure the
 * surface again (same size and format) and acquire once more.
 * VALIDATION_ERROR fails the present. */
typedef enum VornelAcquireStatus {
  VORNEL_ACQUIRE_SUCCESS = 0,
  VORNEL_ACQUIRE_SUBOPTIMAL = 1,
  VORNEL_ACQUIRE_TIMEOUT = 2,
  VORNEL_ACQUIRE_OCCLUDED = 3,
  VORNEL_ACQUIRE_OUTDATED = 4,
  VORNEL_ACQUIRE_LOST = 5,
  VORNEL_ACQUIRE_VALIDATION_ERROR = 6
} VornelAcquireStatus;

typedef struct VornelSurface {
  uint32_t version;        /* VORNEL_SURFACE_VERSION */
  const uint32_t *formats; /* VornelPixelFormat values; may be NULL when format_count is 0 */
  size_t format_count;
  void *context; /* passed as the first argument of every callback */
  /* Sets the surface up. Answers NULL when it can be presented to, else a
   * message the engine copies at once (attach fails with it; a resize or a
   * set-up before a second acquire goes on regardless). */
  const char *(*configure)(void *context, const VornelSurfaceConfig *config);
  /* Lends the next buffer; answers a VornelAcquireStatus (any other value
   * counts as a validation error). */
  int (*acquire)(void *context, VornelDrawable *drawable);
  /* Takes back a drawn buffer for display: the frame is ready. */
  void (*present)(void *context, const VornelDrawable *drawable);
  /* Takes back a buffer the engine did not finish; show nothing new. */
  void (*discard)(void *context, const VornelDrawable *drawable);
} VornelSurface;

/* layer_ptr is the address of the application's VornelSurface. */
VORNEL_EXPORT char *vornel_session_attach_surface(VornelSession *session, void *layer_ptr, const char *request);
VORNEL_EXPORT void vornel_session_detach_surface(VornelSession *session);
VORNEL_EXPORT char *vornel_session_resize_surface(VornelSession *session, const char *request);
VORNEL_EXPORT char *vornel_session_present(VornelSession *session, const char *request);

/* Photos. Input buffers are borrowed for the duration of the call. */
VORNEL_EXPORT char *vornel_session_open(VornelSession *session, const char *request);
VORNEL_EXPORT char *vornel_session_open_decoded(VornelSession *session, const char *request, const uint8_t *rgba,
                                                size_t len);
VORNEL_EXPORT char *vornel_session_open_raw_bytes(VornelSession *session, const char *request, const uint8_t *bytes,
                                                  size_t len);
VORNEL_EXPORT char *vornel_session_close_photo(VornelSession *session, const char *request);
VORNEL_EXPORT char *vornel_session_cache_lut(VornelSession *session, const char *request);

/* Rendering. render_rgba hands over a buffer the caller releases with
 * vornel_free_bytes and the same length. A request's "region"
 * ({"x","y","width","height"}, in pixels of the picture at the size "maxEdge"
 * gives) asks for only that part of the picture: both calls answer the part
 * within the picture (a region outside it is an error), and render_rgba's
 * answer adds where it lies ("x", "y") and the picture's size
 * ("pictureWidth", "pictureHeight"). */
VORNEL_EXPORT char *vornel_session_render(VornelSession *session, const char *request);
VORNEL_EXPORT char *vornel_session_render_rgba(VornelSession *session, const char *request, uint8_t **out_rgba,
                                               size_t *out_len);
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
