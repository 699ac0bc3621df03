// A stand-in for the engine library: every export of the C interface answers
// what the test scripted, logs its call, and counts what is handed out and
// released, so that the bridge's handling of every kind of answer can be
// checked without the real engine. Loaded by the tests with dlopen.

#include "vornel_ffi.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

// The flag is set on creation, cleared by vornel_session_free and read by answer(), which counts a
// call on a dead session as a misuse.
struct VornelSession {
  bool alive = true;
};

namespace {

// One logged call. A NULL request is stored as empty text, so the log does not tell the two apart.
struct Call {
  std::string function;
  std::string request;
};

// Everything the stub remembers, shared by the scripting functions and the engine's interface. The
// fields here are read and written under the mutex, because engine calls may come from several
// threads.
struct State {
  std::mutex mutex;
  // Keyed by "function" or, taking precedence, "function:request".
  std::map<std::string, std::optional<std::string>> answers;
  std::vector<Call> calls;
  // Pointers handed out and not yet released. A release must find its pointer here, which is how
  // double and foreign releases are told from good ones.
  std::set<void *> liveStrings;
  std::set<void *> liveBuffers;
  int buffersFreed = 0;
  // Counts refused releases of both texts and buffers, including a buffer given back with the
  // wrong length.
  int badFrees = 0;
  int sessionMisuses = 0;
  long long pixelLength = -1;  // -1: no buffer
  unsigned char pixelValue = 0;
  bool failCreate = false;
  int callDelayMicroseconds = 0;
  // Calls held as a hung decoder holds them, keyed like `answers`, until
  // released.
  std::set<std::string> held;
  std::condition_variable heldReleased;
  // Calls between their logging and their answer, so a held or delayed call counts as running.
  int inCall = 0;
  int maxInCall = 0;
  void *lastLayer = nullptr;
  // Never deleted, so that a call on a freed session is seen, not a crash.
  std::vector<std::unique_ptr<VornelSession>> sessions;
};

State &state() {
  // Built on first use, which the language makes thread-safe, and shared by all callers in the
  // library.
  static State instance;
  return instance;
}

// The caller must hold the mutex, since liveStrings changes here. The memory comes from malloc to
// match the free in vornel_free_string, with one byte more than the text for its terminating zero.
char *copyText(State &s, const std::string &text) {
  char *copy = static_cast<char *>(std::malloc(text.size() + 1));
  std::memcpy(copy, text.c_str(), text.size() + 1);
  s.liveStrings.insert(copy);
  return copy;
}

// Logs the call, waits the scripted delay outside the lock (so overlapping
// calls would be seen) and answers the scripted text.
char *answer(const char *function, const char *request, VornelSession *session = nullptr, bool sessionCall = false) {
  State &s = state();
  {
    std::lock_guard lock(s.mutex);
    // Logging comes before any waiting, so a test can see that a held call has arrived before it
    // releases it.
    s.calls.push_back({function, request ? request : ""});
    if (sessionCall && (session == nullptr || !session->alive)) ++s.sessionMisuses;
    // The increment happens first, so the call counts itself: calls one after another keep the
    // maximum at 1, while a second one arriving during the first raises it to 2.
    s.maxInCall = std::max(s.maxInCall, ++s.inCall);
  }
  int delay;
  {
    // Waiting needs a unique_lock because the condition variable gives up the mutex while it
    // sleeps. Other calls, and the release itself, could not get in otherwise.
    std::unique_lock lock(s.mutex);
    const std::string exact = std::string(function) + ":" + (request ? request : "");
    // Either key can hold the call, so both must be gone before it goes on. The condition is
    // checked again after each wake-up.
    s.heldReleased.wait(lock, [&] { return !s.held.contains(function) && !s.held.contains(exact); });
    // Copied under the lock, because the sleep below runs without it.
    delay = s.callDelayMicroseconds;
  }
  if (delay > 0) std::this_thread::sleep_for(std::chrono::microseconds(delay));
  std::lock_guard lock(s.mutex);
  --s.inCall;
  // The exact key is tried first and the function name only if that is missing. An exact key
  // scripted as NULL therefore answers NULL even when the function name has a text.
  auto found = s.answers.find(std::string(function) + ":" + (request ? request : ""));
  if (found == s.answers.end()) found = s.answers.find(function);
  // A function that was not scripted answers NULL just like one scripted to do so.
  if (found == s.answers.end() || !found->second) return nullptr;
  return copyText(s, *found->second);
}

// Marks the call as one that needs a live session. Without that mark answer() would let a NULL
// session pass uncounted.
char *sessionAnswer(const char *function, VornelSession *session, const char *request) {
  return answer(function, request, session, true);
}

}  // namespace

extern "C" {

// ---- scripting and inspection -------------------------------------------

VORNEL_EXPORT void vornel_stub_reset() {
  State &s = state();
  std::lock_guard lock(s.mutex);
  // Memory the caller did not release is freed before the sets are cleared, as they hold the only
  // record of it here. The sessions stay, so an old session pointer can still be checked after a
  // reset.
  for (void *text : s.liveStrings) std::free(text);
  for (void *buffer : s.liveBuffers) std::free(buffer);
  s.answers.clear();
  s.calls.clear();
  s.liveStrings.clear();
  s.liveBuffers.clear();
  s.buffersFreed = s.badFrees = s.sessionMisuses = 0;
  s.pixelLength = -1;
  s.pixelValue = 0;
  s.failCreate = false;
  s.callDelayMicroseconds = 0;
  s.inCall = s.maxInCall = 0;
  s.lastLayer = nullptr;
  s.held.clear();
  // Calls still waiting must be woken to notice that their keys are gone.
  s.heldReleased.notify_all();
}

// `answer` NULL: the function answers NULL.
VORNEL_EXPORT void vornel_stub_script(const char *key, const char *text) {
  State &s = state();
  std::lock_guard lock(s.mutex);
  // The text is copied, so the caller's string may go away afterwards. Scripting a key again
  // replaces its earlier answer.
  s.answers[key] = text ? std::optional<std::string>(text) : std::nullopt;
}

// render_rgba hands out a buffer of `length` bytes filled with `value`
// (a non-NULL pointer even for 0 bytes); -1: no buffer.
VORNEL_EXPORT void vornel_stub_set_pixels(long long length, unsigned char value) {
  State &s = state();
  std::lock_guard lock(s.mutex);
  // Set this before the render and leave it until the buffer is released: vornel_free_bytes
  // compares the returned length with the value current at that time.
  s.pixelLength = length;
  s.pixelValue = value;
}

VORNEL_EXPORT void vornel_stub_fail_session_create(int fail) {
  State &s = state();
  std::lock_guard lock(s.mutex);
  s.failCreate = fail != 0;
}

// Calls matching `key` ("function" or "function:request") wait until
// released; the log already shows them.
VORNEL_EXPORT void vornel_stub_hold(const char *key) {
  State &s = state();
  std::lock_guard lock(s.mutex);
  // Holds calls that have yet to pass their wait. One already sleeping its delay is not stopped.
  s.held.insert(key);
}

VORNEL_EXPORT void vornel_stub_release_held() {
  State &s = state();
  std::lock_guard lock(s.mutex);
  s.held.clear();
  // All waiters are woken, as they may be waiting on different keys and the whole set was cleared.
  s.heldReleased.notify_all();
}

VORNEL_EXPORT void vornel_stub_set_call_delay_us(int microseconds) {
  State &s = state();
  std::lock_guard lock(s.mutex);
  // Applies to calls that reach the end of their wait after this. Zero or less means no sleep.
  s.callDelayMicroseconds = microseconds;
}

VORNEL_EXPORT int vornel_stub_call_count() {
  State &s = state();
  std::lock_guard lock(s.mutex);
  return static_cast<int>(s.calls.size());
}

// Valid until the next reset.
VORNEL_EXPORT const char *vornel_stub_call_function(int index) {
  State &s = state();
  std::lock_guard lock(s.mutex);
  // An index outside the log makes at() throw; a negative one becomes a huge unsigned number and
  // does the same.
  return s.calls.at(static_cast<std::size_t>(index)).function.c_str();
}

VORNEL_EXPORT const char *vornel_stub_call_request(int index) {
  State &s = state();
  std::lock_guard lock(s.mutex);
  return s.calls.at(static_cast<std::size_t>(index)).request.c_str();
}

// Texts and buffers handed out and not yet released.
VORNEL_EXPORT int vornel_stub_live_strings() {
  State &s = state();
  std::lock_guard lock(s.mutex);
  return static_cast<int>(s.liveStrings.size());
}

VORNEL_EXPORT int vornel_stub_live_buffers() {
  State &s = state();
  std::lock_guard lock(s.mutex);
  return static_cast<int>(s.liveBuffers.size());
}

VORNEL_EXPORT int vornel_stub_buffers_freed() {
  State &s = state();
  std::lock_guard lock(s.mutex);
  // Counts accepted releases only; refused ones go to badFrees.
  return s.buffersFreed;
}

// Releases of something never handed out (or released twice), and session
// calls on a NULL or freed session.
VORNEL_EXPORT int vornel_stub_misuses() {
  State &s = state();
  std::lock_guard lock(s.mutex);
  return s.badFrees + s.sessionMisuses;
}

VORNEL_EXPORT int vornel_stub_max_concurrent_calls() {
  State &s = state();
  std::lock_guard lock(s.mutex);
  // A result of 1 means that no two calls overlapped since the last reset.
  return s.maxInCall;
}

VORNEL_EXPORT void *vornel_stub_last_layer() {
  State &s = state();
  std::lock_guard lock(s.mutex);
  return s.lastLayer;
}

// ---- the engine's C interface -------------------------------------------

VornelSession *vornel_session_create(void) {
  answer("vornel_session_create", nullptr);
  State &s = state();
  std::lock_guard lock(s.mutex);
  // Checked after the call was logged, so a failed creation still shows in the log.
  if (s.failCreate) return nullptr;
  s.sessions.push_back(std::make_unique<VornelSession>());
  // The session lives on the heap, so this pointer stays good when the vector grows and moves its
  // owners.
  return s.sessions.back().get();
}

void vornel_session_free(VornelSession *session) {
  // The check for a live session runs in here, so it must come before the flag is cleared. A
  // second free of the same session is then counted as a misuse.
  answer("vornel_session_free", nullptr, session, true);
  if (session != nullptr) session->alive = false;
}

char *vornel_session_attach_surface(VornelSession *session, void *layer_ptr, const char *request) {
  {
    State &s = state();
    std::lock_guard lock(s.mutex);
    // Recorded before the answer, so the layer can be read while the call is held. The inner scope
    // gives up the mutex first, because answer() locks the same one and it is not recursive.
    s.lastLayer = layer_ptr;
  }
  return sessionAnswer("vornel_session_attach_surface", session, request);
}

void vornel_session_detach_surface(VornelSession *session) {
  answer("vornel_session_detach_surface", nullptr, session, true);
}

char *vornel_session_resize_surface(VornelSession *session, const char *request) {
  return sessionAnswer("vornel_session_resize_surface", session, request);
}
char *vornel_session_present(VornelSession *session, const char *request) {
  return sessionAnswer("vornel_session_present", session, request);
}
char *vornel_session_open(VornelSession *session, const char *request) {
  return sessionAnswer("vornel_session_open", session, request);
}
char *vornel_session_open_decoded(VornelSession *session, const char *request, const uint8_t *rgba, size_t len) {
  // The pixels travel in the log after the request, as "|" and their count
  // and first four bytes, so tests can check what was handed over.
  std::string logged = request ? request : "";
  logged += "|" + std::to_string(len);
  // Five bytes 1, 2, 3, 4, 5 give "|5,1,2,3,4": the count, then at most four values in decimal.
  for (size_t i = 0; i < len && i < 4; ++i) logged += "," + std::to_string(rgba[i]);
  // The extended text is also what an exact key is matched against, so a script or hold for one
  // request must include the pixel suffix.
  return sessionAnswer("vornel_session_open_decoded", session, logged.c_str());
}
char *vornel_session_open_raw_bytes(VornelSession *session, const char *request, const uint8_t *, size_t) {
  // The bytes are neither logged nor checked; tests see only the request.
  return sessionAnswer("vornel_session_open_raw_bytes", session, request);
}
char *vornel_session_close_photo(VornelSession *session, const char *request) {
  return sessionAnswer("vornel_session_close_photo", session, request);
}
char *vornel_session_cache_lut(VornelSession *session, const char *request) {
  return sessionAnswer("vornel_session_cache_lut", session, request);
}
char *vornel_session_render(VornelSession *session, const char *request) {
  return sessionAnswer("vornel_session_render", session, request);
}

char *vornel_session_render_rgba(VornelSession *session, const char *request, uint8_t **out_rgba, size_t *out_len) {
  // Answered before the lock is taken, since answer() locks the same mutex. The text and the
  // pixels are scripted separately, so either can come without the other.
  char *text = sessionAnswer("vornel_session_render_rgba", session, request);
  State &s = state();
  std::lock_guard lock(s.mutex);
  // With no buffer scripted, the output pointers are left untouched rather than set to NULL.
  if (s.pixelLength >= 0) {
    const size_t length = static_cast<size_t>(s.pixelLength);
    // malloc(0) may return NULL, so one byte is reserved to keep the pointer non-NULL for a length
    // of 0.
    auto *buffer = static_cast<uint8_t *>(std::malloc(length > 0 ? length : 1));
    std::memset(buffer, s.pixelValue, length);
    s.liveBuffers.insert(buffer);
    *out_rgba = buffer;
    *out_len = length;
  }
  return text;
}

char *vornel_session_render_presets(VornelSession *session, const char *request) {
  return sessionAnswer("vornel_session_render_presets", session, request);
}
char *vornel_session_histogram(VornelSession *session, const char *request) {
  return sessionAnswer("vornel_session_histogram", session, request);
}
char *vornel_session_waveform(VornelSession *session, const char *request) {
  return sessionAnswer("vornel_session_waveform", session, request);
}
char *vornel_session_sample_pixel(VornelSession *session, const char *request) {
  return sessionAnswer("vornel_session_sample_pixel", session, request);
}
char *vornel_session_pick_white_balance(VornelSession *session, const char *request) {
  return sessionAnswer("vornel_session_pick_white_balance", session, request);
}
char *vornel_session_export(VornelSession *session, const char *request) {
  return sessionAnswer("vornel_session_export", session, request);
}
char *vornel_session_set_display_profile(VornelSession *session, const char *request) {
  return sessionAnswer("vornel_session_set_display_profile", session, request);
}

// The functions from here on take no session, so they are logged and answered without a session
// check.
char *vornel_capabilities(void) { return answer("vornel_capabilities", nullptr); }
char *vornel_param_specs(void) { return answer("vornel_param_specs", nullptr); }
char *vornel_default_recipe(void) { return answer("vornel_default_recipe", nullptr); }
char *vornel_preset_list(void) { return answer("vornel_preset_list", nullptr); }
char *vornel_preset_full(const char *request) { return answer("vornel_preset_full", request); }
char *vornel_preset_recipe(const char *request) { return answer("vornel_preset_recipe", request); }
char *vornel_ai_build_request(const char *request) { return answer("vornel_ai_build_request", request); }
char *vornel_ai_apply_edit(const char *request) { return answer("vornel_ai_apply_edit", request); }
char *vornel_parse_cube_lut(const char *request) { return answer("vornel_parse_cube_lut", request); }
char *vornel_thumbnail(const char *request) { return answer("vornel_thumbnail", request); }
char *vornel_rawd_set_path(const char *request) { return answer("vornel_rawd_set_path", request); }

void vornel_free_string(char *text) {
  State &s = state();
  std::lock_guard lock(s.mutex);
  // Only a pointer found in the set reaches free(). Anything else, NULL included, is counted and
  // left alone, so a faulty caller shows up as a number in the test and not as heap damage.
  if (s.liveStrings.erase(text) == 0) {
    ++s.badFrees;
    return;
  }
  std::free(text);
}

void vornel_free_bytes(uint8_t *bytes, size_t len) {
  State &s = state();
  std::lock_guard lock(s.mutex);
  // The length must match the scripted one as well. If the script goes from 4 bytes to 8 between
  // render and release, giving back 4 counts as a bad release.
  if (s.liveBuffers.erase(bytes) == 0 || s.pixelLength < 0 || len != static_cast<size_t>(s.pixelLength)) {
    ++s.badFrees;
    return;
  }
  ++s.buffersFreed;
  std::free(bytes);
}

}  // extern "C"
