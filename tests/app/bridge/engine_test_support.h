#pragma once

// Waiting on engine futures in tests that have no event loop.

#include "bridge/engine_result.h"

#include <optional>

namespace vornel::bridge::testing {

template <class T>
EngineResult<T> await(EngineFuture<T> future) {
  future.waitForFinished();
  return future.result();
}

// The error a request ended with; nothing when it succeeded.
template <class T>
std::optional<EngineError> errorOf(EngineFuture<T> future) {
  const EngineResult<T> result = await(std::move(future));
  if (result) return std::nullopt;
  return result.error();
}

}  // namespace vornel::bridge::testing
