#pragma once

// The session behind the opaque handle, and the frame every session call
// runs in: read the request, check the handle, take the lock, do the work in
// the session's thread arena, turn any exception into an answer.

#include <tbb/task_arena.h>

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "ffi/call_error.h"
#include "ffi/engine.h"
#include "ffi/envelope.h"
#include "ffi/request_text.h"
#include "gpu/engine_threads.h"
#include "vornel_ffi.h"

struct VornelSession {
  std::mutex lock;
  bool poisoned = false;  // final: set when a call broke an engine invariant
  // The calls' parallel work runs on these threads, one processor short of
  // the machine (see engine_threads).
  tbb::task_arena workers{vornel::gpu::engine_threads()};
  vornel::ffi::Engine engine;
};

namespace vornel::ffi {

// What a failed call answers for the exception being handled (call it only
// inside a catch block). Exhausted memory, including a container asked to
// grow past its limit, is an ordinary failure of the call; anything else is
// a broken invariant.
struct Fault {
  bool out_of_memory = false;
  std::string message;
};
Fault current_fault() noexcept;

// The one line the engine ever writes to standard error.
void report_create_failure(std::string_view reason) noexcept;

// Runs `work(engine)` under the session lock in the session's arena, unless
// the session is already poisoned. A broken invariant poisons the session;
// running out of memory does not. `work` answers the envelope text.
template <class Work>
std::string with_engine(VornelSession &session, Work &&work) {
  std::lock_guard guard(session.lock);
  if (session.poisoned) return err_json("engine lock poisoned");
  return session.workers.execute([&]() -> std::string {
    try {
      return std::forward<Work>(work)(session.engine);
    } catch (...) {
      Fault fault = current_fault();
      if (!fault.out_of_memory) session.poisoned = true;
      return err_json(fault.message);
    }
  });
}

// Runs `prepare()` without the lock, then `work(engine, prepared)` as
// with_engine does. For work that touches no session state and may wait
// long (a RAW file's decoder exchanges): the session's other calls go on
// meanwhile. `prepare` runs in an arena of its own, so that while it waits
// it holds none of the session arena's slots, which the other calls need.
// It answers an Expected of what `work` takes, or the CallError to answer.
// A fault in `prepare` fails the call without poisoning the session, whose
// state it never touched.
template <class Prepare, class Work>
std::string with_engine_after(VornelSession &session, Prepare &&prepare, Work &&work) {
  {
    std::lock_guard guard(session.lock);
    if (session.poisoned) return err_json("engine lock poisoned");
  }
  std::optional<std::invoke_result_t<Prepare>> prepared;
  std::string failure;
  tbb::task_arena preparing{vornel::gpu::engine_threads()};
  preparing.execute([&] {
    try {
      prepared.emplace(std::forward<Prepare>(prepare)());
    } catch (...) {
      failure = err_json(current_fault().message);
    }
  });
  if (!prepared) return failure;
  if (!*prepared) return err_json(prepared->error().message);
  return with_engine(session, [&](Engine &engine) { return std::forward<Work>(work)(engine, std::move(**prepared)); });
}

// The caller-owned answer of an export body; no exception leaves it.
template <class Body>
char *answer(Body &&body) noexcept {
  try {
    return to_cptr(std::forward<Body>(body)());
  } catch (...) {
    const Fault fault = current_fault();
    try {
      return to_cptr(err_json(fault.message));
    } catch (...) {
      return to_cptr(R"({"err":"out of memory"})");
    }
  }
}

// A session call in its fixed order: the request text and its reading, then
// "null session", then the lock. `work(engine, request)` answers the envelope.
template <class Request, class Work>
char *session_call(VornelSession *session, const char *text, Work &&work) noexcept {
  return answer([&]() -> std::string {
    auto request = read_request<Request>(text);
    if (!request) return err_json(request.error());
    if (session == nullptr) return err_json("null session");
    return with_engine(*session, [&](Engine &engine) { return work(engine, *request); });
  });
}

// The same with the call's own checks of the request and its buffers before
// the session's: `check(request)` answers an Expected of what `work(engine,
// checked)` takes, or the CallError to answer.
template <class Request, class Check, class Work>
char *checked_session_call(VornelSession *session, const char *text, Check &&check, Work &&work) noexcept {
  return answer([&]() -> std::string {
    auto request = read_request<Request>(text);
    if (!request) return err_json(request.error());
    auto checked = check(*request);
    if (!checked) return err_json(checked.error().message);
    if (session == nullptr) return err_json("null session");
    return with_engine(*session, [&](Engine &engine) { return work(engine, *checked); });
  });
}

// checked_session_call whose `prepare(checked)` runs before the lock (see
// with_engine_after); `work(engine, prepared)` runs under it.
template <class Request, class Check, class Prepare, class Work>
char *prepared_session_call(VornelSession *session, const char *text, Check &&check, Prepare &&prepare,
                            Work &&work) noexcept {
  return answer([&]() -> std::string {
    auto request = read_request<Request>(text);
    if (!request) return err_json(request.error());
    auto checked = check(*request);
    if (!checked) return err_json(checked.error().message);
    if (session == nullptr) return err_json("null session");
    return with_engine_after(
        *session, [&] { return prepare(*checked); }, work);
  });
}

}  // namespace vornel::ffi
