/*
 * Turns a request into its JSON control message: an outer object whose single key names the
 * variant, holding an inner object of that variant's fields. The visit picks the write_fields
 * overload by the alternative's type, while the key comes from its index.
 */
#include "raw_proto/request_json.h"

#include "json/writer.h"

namespace vornel::raw_proto {
namespace {

void write_fields(json::Writer &w, const request::Hello &hello) {
  w.key("version");
  w.integer(hello.version);
}
void write_fields(json::Writer &w, const request::Open &open) {
  w.key("len");
  w.integer(open.len);
}
void write_fields(json::Writer &w, const request::Develop &develop) {
  w.key("handle");
  w.integer(develop.handle);
  w.key("wb");
  // The key is already written, so an absent balance needs an explicit null as its value.
  if (!develop.wb) {
    w.null();
    return;
  }
  w.begin_array();
  for (float multiplier : *develop.wb) w.number(multiplier);
  w.end_array();
}
void write_fields(json::Writer &w, const request::Thumbnail &thumbnail) {
  w.key("len");
  w.integer(thumbnail.len);
}
void write_fields(json::Writer &w, const request::Close &close) {
  w.key("handle");
  w.integer(close.handle);
}

// Indexed by Request::index(), so the order must match the variant's alternatives: Develop is
// index 2 in both.
constexpr std::string_view kNames[] = {"Hello", "Open", "Develop", "Thumbnail", "Close"};

}  // namespace

std::string request_to_json(const Request &request) {
  json::Writer w;
  w.begin_object();
  w.key(kNames[request.index()]);
  w.begin_object();
  std::visit([&w](const auto &message) { write_fields(w, message); }, request);
  w.end_object();
  w.end_object();
  return w.take();
}

}  // namespace vornel::raw_proto
