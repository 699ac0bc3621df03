#include "raw_proto/request_json.h"

#include <charconv>
#include <cmath>

namespace vornel::raw_proto {
namespace {

void append_uint(std::string &out, std::uint64_t value) { out += std::to_string(value); }

// Shortest text that reads back as the same float; a whole number keeps a
// ".0" so that the reader sees a float, as it was written.
void append_float(std::string &out, float value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char text[32];
  auto [end, ec] = std::to_chars(std::begin(text), std::end(text), value);
  std::string_view written(text, static_cast<std::size_t>(end - text));
  out += written;
  if (written.find_first_of(".e") == std::string_view::npos) out += ".0";
}

void append_fields(std::string &out, const request::Hello &hello) {
  out += "\"Hello\":{\"version\":";
  append_uint(out, hello.version);
}
void append_fields(std::string &out, const request::Open &open) {
  out += "\"Open\":{\"len\":";
  append_uint(out, open.len);
}
void append_fields(std::string &out, const request::Develop &develop) {
  out += "\"Develop\":{\"handle\":";
  append_uint(out, develop.handle);
  out += ",\"wb\":";
  if (!develop.wb) {
    out += "null";
    return;
  }
  out += '[';
  for (std::size_t i = 0; i < develop.wb->size(); ++i) {
    if (i > 0) out += ',';
    append_float(out, (*develop.wb)[i]);
  }
  out += ']';
}
void append_fields(std::string &out, const request::Thumbnail &thumbnail) {
  out += "\"Thumbnail\":{\"len\":";
  append_uint(out, thumbnail.len);
}
void append_fields(std::string &out, const request::Close &close) {
  out += "\"Close\":{\"handle\":";
  append_uint(out, close.handle);
}

}  // namespace

std::string request_to_json(const Request &request) {
  std::string out;
  out.reserve(128);
  out += '{';
  std::visit([&out](const auto &message) { append_fields(out, message); }, request);
  out += "}}";
  return out;
}

}  // namespace vornel::raw_proto
