/*
 * Moves strings across the engine's C interface and handles the small JSON texts around a call. An
 * engine pointer is copied and released in takeAnswer, where ffiString and ffiCall both end.
 * jsonStringLiteral converts to UTF-8 and leaves the escaping to appendJsonStringLiteral, which
 * works on bytes.
 */
#include "bridge/ffi_call.h"

#include "document/json_support.h"
#include <QByteArray>

#include <array>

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
  // The false turns parse exceptions off, so malformed text comes back as a discarded value for
  // the next check.
  Json value = Json::parse(text, nullptr, false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  return value;
}

std::string jsonStringLiteral(const QString &text) {
  const QByteArray utf8 = text.toUtf8();
  std::string literal;
  appendJsonStringLiteral(literal, std::string_view(utf8.constData(), std::size_t(utf8.size())));
  return literal;
}

// Escapes as JsonCodec::encode does (control characters as \uXXXX in lower
// case unless they have a short form) and copies the runs between escapes
// whole: a 64-point .cube file is ten megabytes, escaping only its newlines.
void appendJsonStringLiteral(std::string &out, std::string_view utf8) {
  static constexpr std::array<bool, 256> escaped = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[c] = true;
    table['"'] = table['\\'] = table['/'] = true;
    return table;
  }();
  static constexpr char hex[] = "0123456789abcdef";
  out.reserve(out.size() + utf8.size() + utf8.size() / 16 + 3);
  out += '"';
  std::size_t run = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    // Unsigned, since the bytes of a multi-byte UTF-8 character are 0x80 or more and could index
    // the table negatively as plain char.
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (!escaped[c]) continue;
    // Flushes the unescaped bytes before this one. For a/b the slash at i = 1 appends "a", sets
    // run to 2 and adds "\/"; the append after the loop brings "b".
    out.append(utf8.substr(run, i - run));
    run = i + 1;
    switch (c) {
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '/': out += "\\/"; break;
      default:
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 15];
    }
  }
  out.append(utf8.substr(run));
  out += '"';
}

}  // namespace vornel::bridge
