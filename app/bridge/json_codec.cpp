/*
 * Converts between JSON trees and the engine's text. On the way out, encode rejects what JSON
 * cannot carry before it escapes slashes; on the way in, okMember and readEnvelope both go through
 * parseObject, so anything but a top-level object counts as no answer.
 */
#include "bridge/json_codec.h"

namespace vornel::bridge::JsonCodec {

namespace {

std::optional<Json> parseObject(std::string_view text, const Json::parser_callback_t &keep = nullptr) {
  Json value = Json::parse(text, keep, false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  return value;
}

// A slash only ever occurs inside a JSON string, where "\/" reads back as "/".
std::string escapeSlashes(const std::string &text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '/') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

EncodedJson encode(const Json &value) {
  // Checked before dump, which would silently write NaN or infinity as null.
  if (const auto path = firstNonFinitePath(value)) {
    return {
        {},
        QStringLiteral("cannot encode the request: \"%1\" is not a finite number").arg(QString::fromStdString(*path))};
  }
  try {
    // dump throws on strings that are not valid UTF-8; the handler below turns that into an error
    // text.
    return {escapeSlashes(value.dump()), {}};
  } catch (const Json::exception &) {
    return {{}, QStringLiteral("cannot encode the request: invalid utf-8")};
  }
}

std::optional<Json> okMember(std::string_view answer) {
  const auto object = parseObject(answer);
  if (!object) return std::nullopt;
  const auto ok = object->find("ok");
  // A null "ok" counts as absent, while false, 0 or an empty list is a real payload.
  if (ok == object->end() || ok->is_null()) return std::nullopt;
  return *ok;
}

AnswerEnvelope readEnvelope(std::string_view answer, const Json::parser_callback_t &keep) {
  auto object = parseObject(answer, keep);
  if (!object) return {};
  const auto err = object->find("err");
  // An "err" that is not a string, such as null, is passed over and "ok" is still read.
  if (err != object->end() && err->is_string()) return {QString::fromStdString(err->get<std::string>()), std::nullopt};
  const auto ok = object->find("ok");
  if (ok == object->end() || ok->is_null()) return {};
  return {std::nullopt, std::move(*ok)};
}

}  // namespace vornel::bridge::JsonCodec
