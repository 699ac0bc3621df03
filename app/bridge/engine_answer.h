#pragma once

// Reading one enveloped engine answer, always in the same order: a text
// "err" is the engine's message whatever else the answer holds; then the
// "ok" member must have the shape the request expects, or the answer is
// malformed (badResponse, named by the operation).

#include "bridge/engine_result.h"
#include "bridge/json_codec.h"
#include "document/json_support.h"

#include <QString>

#include <string>

namespace vornel::bridge {

// Success for any "ok" member, JSON null included.
EngineResult<Done> doneFromAnswer(const QString &op, const std::string &answer);

// The "ok" member when it is present and not null.
EngineResult<Json> payloadFromAnswer(const QString &op, const std::string &answer);

// The "ok" member when it is an object.
EngineResult<Json> objectFromAnswer(const QString &op, const std::string &answer);

// The "ok" member read as T.
template <class T>
EngineResult<T> decodedFromAnswer(const QString &op, const std::string &answer) {
  const auto payload = payloadFromAnswer(op, answer);
  if (!payload) return payload.error();
  auto decoded = decodeJson<T>(*payload);
  if (!decoded) return EngineError::badResponse(op);
  return std::move(*decoded);
}

}  // namespace vornel::bridge
