#pragma once

#include <string_view>

#include "json/reader.h"

namespace vornel::ffi {

// The first checks of every call that takes a request text, in their fixed
// order: "null pointer", then "invalid utf-8".
json::ReadResult<std::string_view> request_text(const char *text);

// The request text read as `Request`, or the message to answer: the two
// checks above, then the reader's own message.
template <class Request>
json::ReadResult<Request> read_request(const char *text) {
  auto checked = request_text(text);
  if (!checked) return json::ReadResult<Request>::failure(checked.error());
  return json::read_json<Request>(*checked);
}

}  // namespace vornel::ffi
