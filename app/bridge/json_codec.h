#pragma once

// The one place that turns request records into the engine's JSON text and
// reads typed payloads out of its answers.

#include "document/json_support.h"

#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace vornel::bridge {

// The text of an encoded request, or why there is none. A request that
// cannot be written is never sent at all (not even as "{}").
struct EncodedJson {
  std::string text;
  QString error;  // empty on success; names the offending key otherwise

  bool ok() const { return error.isEmpty(); }
};

// An engine answer read in the bridge's order: an "err" string wins over
// everything else; otherwise the payload under "ok", when there is one.
struct AnswerEnvelope {
  std::optional<QString> engineMessage;
  std::optional<Json> payload;  // absent: no object, no "ok", or null there
};

namespace JsonCodec {

// Compact text; "/" written as "\/"; a number JSON cannot hold fails with an
// error naming its key.
EncodedJson encode(const Json &value);

template <class Record>
EncodedJson string(const Record &record) {
  try {
    return encode(Json(record));
  } catch (const std::exception &error) {
    return {{}, QStringLiteral("cannot encode the request: ") + QString::fromUtf8(error.what())};
  }
}

// The value under "ok", when the answer is a JSON object that has one.
// Other members, "err" included, are not looked at.
std::optional<Json> okMember(std::string_view answer);

// The payload under "ok" read as T; nothing when there is none or it does not
// fit T. Does not tell an "err" answer from a malformed one: see readEnvelope.
template <class T>
std::optional<T> okPayload(std::string_view answer) {
  const auto ok = okMember(answer);
  if (!ok) return std::nullopt;
  return decodeJson<T>(*ok);
}

// `keep`, when given, sees the parse and may leave values out of the tree
// (nlohmann's parser callback).
AnswerEnvelope readEnvelope(std::string_view answer, const Json::parser_callback_t &keep = nullptr);

}  // namespace JsonCodec

}  // namespace vornel::bridge
