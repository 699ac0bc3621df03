#include "bridge/ffi_call.h"

#include "bridge/json_codec.h"

namespace vornel::bridge {

std::optional<std::string> takeAnswer(const EngineCalls &calls, char *answer) {
  if (answer == nullptr) return std::nullopt;
  std::string copy(answer);
  calls.free_string(answer);
  return copy;
}

std::optional<std::string> ffiString(const EngineCalls &calls, char *(*function)()) {
  return takeAnswer(calls, function());
}

std::optional<Json> jsonDict(const std::string &text) {
  Json value = Json::parse(text, nullptr, false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  return value;
}

std::string jsonStringLiteral(const QString &text) {
  const EncodedJson literal = JsonCodec::encode(Json(text.toStdString()));
  return literal.ok() ? literal.text : std::string("\"\"");
}

}  // namespace vornel::bridge
