#pragma once

// What an engine request ends with: its result or an EngineError.

#include "bridge/engine_error.h"

#include <QFuture>

#include <utility>
#include <variant>

namespace vornel::bridge {

// The result of a request that answers nothing but success.
struct Done {
  bool operator==(const Done &) const = default;
};

template <class T>
class EngineResult {
 public:
  EngineResult(T value) : state_(std::move(value)) {}
  EngineResult(EngineError error) : state_(std::move(error)) {}

  bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }
  const T &value() const { return std::get<T>(state_); }
  T &value() { return std::get<T>(state_); }
  const T &operator*() const { return value(); }
  const T *operator->() const { return &value(); }
  const EngineError &error() const { return std::get<EngineError>(state_); }

 private:
  std::variant<T, EngineError> state_;
};

// An asynchronous engine request. Callers take the answer on their own
// thread, and only while the object that wants it lives:
//   kit::onAnswer(this, engine.open(path), [this](EngineResult<PhotoMeta> meta) { … });
// Not with QFuture::then(this, …): this Qt version asserts that its context
// still exists when the engine answers, and the caller may be gone by then.
template <class T>
using EngineFuture = QFuture<EngineResult<T>>;

}  // namespace vornel::bridge
