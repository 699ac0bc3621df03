#pragma once

// Calls into the engine's C interface and the small JSON texts around them.
// Every answer is copied into application memory and handed back to the
// engine at once, so neither side holds the other's memory after a call.

#include "bridge/engine_calls.h"
#include "document/json_fwd.h"

#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace vornel::bridge {

// A copy of the answer, which is released; nothing when the engine gave none.
std::optional<std::string> takeAnswer(const EngineCalls &calls, char *answer);

// A call that takes no argument.
std::optional<std::string> ffiString(const EngineCalls &calls, char *(*function)());

// A call that takes one text, borrowed for the duration of the call only.
// `function` receives the C string; session calls pass the session first.
template <class Function>
std::optional<std::string> ffiCall(const EngineCalls &calls, const std::string &input, Function &&function) {
  return takeAnswer(calls, function(input.c_str()));
}

// The text's top-level JSON object; nothing when it is not JSON or not an object.
std::optional<Json> jsonDict(const std::string &text);

// The JSON string literal of `text`, quotes included, for requests built by
// hand ("/" written as "\/").
std::string jsonStringLiteral(const QString &text);
// The literal of text that is already valid UTF-8 appended to `out`: a whole
// .cube file goes into its request without a copy through UTF-16 or a
// string of its own.
void appendJsonStringLiteral(std::string &out, std::string_view utf8);

}  // namespace vornel::bridge
