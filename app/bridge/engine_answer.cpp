/*
 * Sorts an answer's text into a value or an EngineError. objectFromAnswer narrows
 * payloadFromAnswer, which leaves the parsing to JsonCodec; doneFromAnswer looks at the members
 * itself because a null "ok" is enough for it.
 */
#include "bridge/engine_answer.h"

#include "bridge/ffi_call.h"

namespace vornel::bridge {

EngineResult<Done> doneFromAnswer(const QString &op, const std::string &answer) {
  const auto object = jsonDict(answer);
  if (!object) return EngineError::badResponse(op);
  const auto err = object->find("err");
  // An "err" that is not text, such as null, does not count as a failure; "ok" then decides.
  if (err != object->end() && err->is_string())
    return EngineError::engine(QString::fromStdString(err->get<std::string>()));
  if (object->contains("ok")) return Done{};
  return EngineError::badResponse(op);
}

EngineResult<Json> payloadFromAnswer(const QString &op, const std::string &answer) {
  auto envelope = JsonCodec::readEnvelope(answer);
  if (envelope.engineMessage) return EngineError::engine(*envelope.engineMessage);
  if (!envelope.payload) return EngineError::badResponse(op);
  return std::move(*envelope.payload);
}

EngineResult<Json> objectFromAnswer(const QString &op, const std::string &answer) {
  auto payload = payloadFromAnswer(op, answer);
  // An earlier error passes through unchanged.
  if (payload && !payload->is_object()) return EngineError::badResponse(op);
  return payload;
}

}  // namespace vornel::bridge
