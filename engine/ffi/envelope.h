#pragma once

// The answer envelope of every text-answering export: {"ok":payload} or
// {"err":"message"}, compact, and handed to the caller as one malloc'd,
// NUL-terminated allocation that vornel_free_string releases.

#include <string>
#include <string_view>

#include "json/writer.h"

namespace vornel::ffi {

// `payload` is a generic value (nlohmann::json: sorted keys, floats widened to
// double) or a declared record (declared key order, floats as single).
template <class Payload>
std::string ok_json(const Payload &payload) {
  json::Writer writer;
  writer.begin_object();
  writer.key("ok");
  writer.any(payload);
  writer.end_object();
  return writer.take();
}

std::string err_json(std::string_view message);

// The caller-owned copy of a finished answer. Answers are escaped JSON and so
// never hold a NUL; should one appear anyway the caller gets "{}" rather than
// a text it would read cut short. NULL only when memory is exhausted.
char *to_cptr(std::string_view text);

}  // namespace vornel::ffi
