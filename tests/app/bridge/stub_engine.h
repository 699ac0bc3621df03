/*
 * Loads a shared library once per process and resolves its exports by name into typed function
 * pointers. They form two groups: the EngineCalls table that goes to the code under test, and the
 * control functions that the wrapper methods forward to. Both groups act on the same loaded
 * library, which holds the scripts, counters and call log, so what one test leaves there is
 * visible to the next until it is reset. A test scripts its answers, passes calls() to the code it
 * exercises, then reads the log and the counters.
 */
#pragma once

// The tests' scripted stand-in for the engine library (tests/app/engine_stub),
// loaded once with dlopen: its C interface as an EngineCalls table, and the
// functions that script its answers and report what it saw.

#include "bridge/engine_calls.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

namespace vornel::bridge::testing {

// The methods are const because they only read the pointers stored here. The state they change
// belongs to the library, so even a const reference can script it.
class StubEngine {
 public:
  // The library is loaded on the first call. If the constructor throws, the static stays
  // uninitialised and the next call tries the load again. The handle is never closed, so the
  // function pointers stay valid until the process ends.
  static StubEngine &instance() {
    static StubEngine stub;
    return stub;
  }

  const EngineCalls &calls() const { return calls_; }

  void reset() const { reset_(); }
  // `text` nullptr: the function answers NULL. `key` is the export's name,
  // or the name, ":" and an exact request.
  void script(const std::string &key, const char *text) const { script_(key.c_str(), text); }
  void setPixels(long long length, unsigned char value = 0) const { setPixels_(length, value); }
  void failSessionCreate(bool fail) const { failCreate_(fail ? 1 : 0); }
  void setCallDelayMicroseconds(int microseconds) const { setDelay_(microseconds); }
  // Calls to `key` (as in script) wait, as a hung RAW decoder makes them,
  // until releaseHeld() or reset().
  void hold(const std::string &key) const { hold_(key.c_str()); }
  void releaseHeld() const { releaseHeld_(); }

  // The default comparison lets a test check a whole log() against a list of expected calls at
  // once. The strings are copies, so an entry does not depend on the library keeping its own text.
  struct Call {
    std::string function;
    std::string request;
    bool operator==(const Call &) const = default;
  };
  std::vector<Call> log() const {
    std::vector<Call> calls;
    // The count is read again on each pass, so calls that other threads log during the loop can
    // still be picked up. For an index below the count both functions must return non-null text,
    // since a std::string cannot be built from a null pointer.
    for (int i = 0; i < callCount_(); ++i) calls.push_back({callFunction_(i), callRequest_(i)});
    return calls;
  }
  // The requests the named export received, in order.
  std::vector<std::string> requestsTo(const std::string &function) const {
    // This filters a fresh copy of the log and so keeps its order. It compares the function name
    // alone, while the request is a separate field.
    std::vector<std::string> requests;
    for (const Call &call : log())
      if (call.function == function) requests.push_back(call.request);
    return requests;
  }
  int liveStrings() const { return liveStrings_(); }
  int liveBuffers() const { return liveBuffers_(); }
  int buffersFreed() const { return buffersFreed_(); }
  int misuses() const { return misuses_(); }
  int maxConcurrentCalls() const { return maxConcurrent_(); }
  void *lastLayer() const { return lastLayer_(); }

 private:
  StubEngine() {
    // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a test. RTLD_LOCAL
    // keeps the library's names out of the lookup for libraries loaded later, so its `vornel_`
    // exports cannot stand in for others of the same name.
    handle_ = dlopen(VORNEL_STUB_ENGINE, RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) throw std::runtime_error(dlerror());
// The field name gives both the type and the export: `session_open` is looked up as
// "vornel_session_open" and cast to the type of calls_.session_open. A signature changed in
// EngineCalls is therefore followed here, but a field added there stays null until it gets its own
// line below.
#define VORNEL_STUB_EXPORT(field) calls_.field = symbol<decltype(calls_.field)>("vornel_" #field)
    VORNEL_STUB_EXPORT(session_create);
    VORNEL_STUB_EXPORT(session_free);
    VORNEL_STUB_EXPORT(session_attach_surface);
    VORNEL_STUB_EXPORT(session_detach_surface);
    VORNEL_STUB_EXPORT(session_resize_surface);
    VORNEL_STUB_EXPORT(session_present);
    VORNEL_STUB_EXPORT(session_open);
    VORNEL_STUB_EXPORT(session_open_decoded);
    VORNEL_STUB_EXPORT(session_close_photo);
    VORNEL_STUB_EXPORT(session_cache_lut);
    VORNEL_STUB_EXPORT(session_render);
    VORNEL_STUB_EXPORT(session_render_rgba);
    VORNEL_STUB_EXPORT(session_render_presets);
    VORNEL_STUB_EXPORT(session_histogram);
    VORNEL_STUB_EXPORT(session_waveform);
    VORNEL_STUB_EXPORT(session_sample_pixel);
    VORNEL_STUB_EXPORT(session_pick_white_balance);
    VORNEL_STUB_EXPORT(session_export);
    VORNEL_STUB_EXPORT(session_set_display_profile);
    VORNEL_STUB_EXPORT(capabilities);
    VORNEL_STUB_EXPORT(param_specs);
    VORNEL_STUB_EXPORT(default_recipe);
    VORNEL_STUB_EXPORT(preset_list);
    VORNEL_STUB_EXPORT(preset_full);
    VORNEL_STUB_EXPORT(parse_cube_lut);
    VORNEL_STUB_EXPORT(ai_build_request);
    VORNEL_STUB_EXPORT(ai_apply_edit);
    VORNEL_STUB_EXPORT(thumbnail);
    VORNEL_STUB_EXPORT(free_string);
    VORNEL_STUB_EXPORT(free_bytes);
#undef VORNEL_STUB_EXPORT
    // These signatures are written out by hand, unlike those above. dlsym matches only the name,
    // so a parameter changed on the library's side must be changed here and in the member's
    // declaration too.
    reset_ = symbol<void (*)()>("vornel_stub_reset");
    script_ = symbol<void (*)(const char *, const char *)>("vornel_stub_script");
    setPixels_ = symbol<void (*)(long long, unsigned char)>("vornel_stub_set_pixels");
    failCreate_ = symbol<void (*)(int)>("vornel_stub_fail_session_create");
    setDelay_ = symbol<void (*)(int)>("vornel_stub_set_call_delay_us");
    hold_ = symbol<void (*)(const char *)>("vornel_stub_hold");
    releaseHeld_ = symbol<void (*)()>("vornel_stub_release_held");
    callCount_ = symbol<int (*)()>("vornel_stub_call_count");
    callFunction_ = symbol<const char *(*)(int)>("vornel_stub_call_function");
    callRequest_ = symbol<const char *(*)(int)>("vornel_stub_call_request");
    liveStrings_ = symbol<int (*)()>("vornel_stub_live_strings");
    liveBuffers_ = symbol<int (*)()>("vornel_stub_live_buffers");
    buffersFreed_ = symbol<int (*)()>("vornel_stub_buffers_freed");
    misuses_ = symbol<int (*)()>("vornel_stub_misuses");
    maxConcurrent_ = symbol<int (*)()>("vornel_stub_max_concurrent_calls");
    lastLayer_ = symbol<void *(*)()>("vornel_stub_last_layer");
  }

  // The caller names the function type, as it cannot be deduced from the argument. handle_ must be
  // set first, so these lookups follow the dlopen.
  template <class Function>
  Function symbol(const char *name) {
    void *address = dlsym(handle_, name);
    // Throwing on a missing export stops the load with its name in the message, where a null
    // pointer would crash at the first call.
    if (address == nullptr) throw std::runtime_error(std::string("stub engine lacks ") + name);
    // POSIX guarantees that a pointer from dlsym can be converted to a function pointer, which
    // plain C++ leaves to the platform.
    return reinterpret_cast<Function>(address);
  }

  void *handle_ = nullptr;
  // The braces set the table's pointers to null until the constructor fills them.
  EngineCalls calls_{};
  void (*reset_)() = nullptr;
  void (*script_)(const char *, const char *) = nullptr;
  void (*setPixels_)(long long, unsigned char) = nullptr;
  void (*failCreate_)(int) = nullptr;
  void (*setDelay_)(int) = nullptr;
  void (*hold_)(const char *) = nullptr;
  void (*releaseHeld_)() = nullptr;
  int (*callCount_)() = nullptr;
  const char *(*callFunction_)(int) = nullptr;
  const char *(*callRequest_)(int) = nullptr;
  int (*liveStrings_)() = nullptr;
  int (*liveBuffers_)() = nullptr;
  int (*buffersFreed_)() = nullptr;
  int (*misuses_)() = nullptr;
  int (*maxConcurrent_)() = nullptr;
  void *(*lastLayer_)() = nullptr;
};

}  // namespace vornel::bridge::testing
