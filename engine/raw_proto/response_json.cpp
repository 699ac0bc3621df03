/*
 * Parses a decoder reply into the Response variant. The first significant character decides the
 * path: a quote leads to read_unit, which accepts only the bare name Closed, and anything else to
 * read_tagged, which looks the name up and hands its index to read_variant_body. That constructs
 * the matching alternative and reads its fields through the json_fields overloads. The reader
 * holds the failure message, so the helpers just return false and response_from_json turns the
 * message into an IoError.
 */
#include "raw_proto/response_json.h"

#include <string>

#include "json/reader.h"

namespace vornel::raw_proto {

// Reads elements straight into place and refuses any count but N, so a failed read can leave the
// array partly filled. A Matrix3 applies the check to its rows as well as to the row count.
template <class T, std::size_t N>
bool json_read(json::Reader &r, FixedArray<T, N> &out) {
  const std::string expected = "an array of length " + std::to_string(N);
  bool is_array = false;
  if (!r.open_compound(expected, json::Reader::Accept::Array, is_array)) return false;
  bool first = true;
  std::size_t count = 0;
  bool ok = true;
  while (ok) {
    bool has = false;
    ok = r.next_element(first, has);
    if (!ok || !has) break;
    // Checked before the element is stored, since out[N] would be past the end. Reading stops
    // here, so the message says N + 1 however many values follow: 4 for a FixedArray of 3.
    if (count == N) {
      ok = r.fail("invalid length " + std::to_string(N + 1) + ", expected " + expected);
      break;
    }
    ok = json::read(r, out[count++]);
  }
  if (ok && count != N) ok = r.fail("invalid length " + std::to_string(count) + ", expected " + expected);
  // The close stands first so that it runs after a failed element too; swapping the operands would
  // skip it.
  return r.close_compound(true) && ok;
}

template <class F>
void json_fields(F &f, LensMeta &lens) {
  f.record("LensMeta");
  f.field("name", lens.name);
  f.field("make", lens.make);
  f.field("id", lens.id);
  f.field("focal_length", lens.focal_length);
  f.field("min_focal", lens.min_focal);
  f.field("max_focal", lens.max_focal);
  f.field("max_aperture", lens.max_aperture);
}

// Reads an unsigned 16-bit value, which the reader's declared types lack.
struct Orientation {
  // A reference, so the value read lands directly in the RawMeta being filled.
  std::uint16_t &value;
};

bool json_read(json::Reader &r, Orientation &out) {
  std::uint64_t wide = 0;
  // The limit is applied while the value is still 64 bits wide: 65535 passes, but 65536 is refused
  // instead of wrapping to 0 in the cast.
  if (!r.unsigned_integer(wide, UINT16_MAX, "u16")) return false;
  out.value = static_cast<std::uint16_t>(wide);
  return true;
}

template <class F>
void json_fields(F &f, RawMeta &meta) {
  Orientation orientation{meta.orientation};
  f.record("RawMeta");
  f.field("width", meta.width);
  f.field("height", meta.height);
  f.field("orientation", orientation);
  f.field("make", meta.make);
  f.field("model", meta.model);
  f.field("cam_mul", meta.cam_mul);
  f.field("cam_xyz", meta.cam_xyz);
  f.field("rgb_cam", meta.rgb_cam);
  f.field("colors", meta.colors);
  f.field("raw_color", meta.raw_color);
  f.field("as_shot_wb_applied", meta.as_shot_wb_applied);
  f.field("black", meta.black);
  f.field("linear_max", meta.linear_max);
  f.field("baseline_exposure", meta.baseline_exposure);
  f.field("lens", meta.lens);
  f.field("dng_opcode_list3", meta.dng_opcode_list3);
  f.field("dng_opcode_list2", meta.dng_opcode_list2);
  f.field("cfa_pattern", meta.cfa_pattern);
  f.field("crop_origin", meta.crop_origin);
  f.field("active_size", meta.active_size);
  f.field("has_crop_rect", meta.has_crop_rect);
}

namespace response {

template <class F>
void json_fields(F &f, Hello &hello) {
  f.record("variant Response::Hello");
  f.field("version", hello.version);
}

template <class F>
void json_fields(F &f, Opened &opened) {
  f.record("variant Response::Opened");
  f.field("handle", opened.handle);
  f.field("meta", opened.meta);
}

template <class F>
void json_fields(F &f, Developed &developed) {
  f.record("variant Response::Developed");
  f.field("width", developed.width);
  f.field("height", developed.height);
  f.field("gain", developed.gain);
  f.field("wb_scale", developed.wb_scale);
  f.field("len", developed.len);
}

template <class F>
void json_fields(F &f, Thumbnail &thumbnail) {
  f.record("variant Response::Thumbnail");
  f.field("len", thumbnail.len);
}

template <class F>
void json_fields(F &f, Error &error) {
  f.record("variant Response::Error");
  f.field("message", error.message);
}

}  // namespace response

namespace {

// Same order as the alternatives of Response, because a position found here becomes the index for
// emplace.
constexpr std::string_view kVariants[] = {"Hello", "Opened", "Developed", "Thumbnail", "Closed", "Error"};
// Position of Closed in kVariants and in Response; it must move if either order changes.
constexpr std::size_t kClosed = 4;

// The reply with the variant at `index` of kVariants, its fields read.
template <std::size_t I = 0>
bool read_variant_body(json::Reader &r, std::size_t index, Response &out) {
  // Recursion turns the runtime index into the compile-time one that emplace needs: index 2 passes
  // over Hello and Opened and stops at Developed.
  if constexpr (I < std::variant_size_v<Response>) {
    if (index != I) return read_variant_body<I + 1>(r, index, out);
    // Replaces whatever the reply held with a default-constructed body, so a failed read leaves it
    // half filled; response_from_json then discards it.
    auto &body = out.emplace<I>();
    if constexpr (I == kClosed)
      return r.unit();
    else
      return json::read(r, body);
  } else {
    // Ends the recursion; an index taken from kVariants always matches an alternative earlier.
    return false;
  }
}

// {"Variant": {...fields}}: exactly one member naming the variant.
bool read_tagged(json::Reader &r, Response &out) {
  bool is_array = false;
  if (!r.open_compound("variant identifier", json::Reader::Accept::Object, is_array)) return false;
  bool first = true;
  bool has = false;
  std::string name;
  bool ok = r.next_key(first, has, name);
  // An empty object has no name to look up.
  if (ok && !has) ok = r.fail("invalid type: map, expected variant identifier");
  if (ok) {
    const auto *found = std::find(std::begin(kVariants), std::end(kVariants), name);
    if (found == std::end(kVariants))
      ok = r.fail(json::unknown_variant(name, kVariants, std::size(kVariants)));
    else
      ok = r.colon() && read_variant_body(r, static_cast<std::size_t>(found - std::begin(kVariants)), out);
  }
  // The body has been consumed, so the next key must be absent; a second member is refused even if
  // it repeats the same name.
  if (ok) {
    ok = r.next_key(first, has, name);
    if (ok && has) ok = r.fail("a reply holds exactly one variant");
  }
  return r.close_compound(false) && ok;
}

// "Closed": the one variant without fields may stand as its bare name.
bool read_unit(json::Reader &r, Response &out) {
  std::size_t index = 0;
  if (!r.variant(index, kVariants, std::size(kVariants))) return false;
  // A known name whose variant has fields, such as a bare "Hello", is refused here.
  if (index != kClosed)
    return r.fail("invalid type: unit variant, expected struct variant Response::" + std::string(kVariants[index]));
  out = response::Closed{};
  return true;
}

// Blank or empty text gives false and so goes to read_tagged.
bool starts_with_string(std::string_view text) {
  std::size_t first = text.find_first_not_of(" \t\n\r");
  return first != std::string_view::npos && text[first] == '"';
}

}  // namespace

IoResult<Response> response_from_json(std::string_view text) {
  json::Reader r(text);
  Response reply;
  bool ok = starts_with_string(text) ? read_unit(r, reply) : read_tagged(r, reply);
  // The end check refuses text after a complete reply. A failure keeps IoError's default cause,
  // Protocol.
  if (ok && r.end()) return reply;
  return IoError{r.message()};
}

}  // namespace vornel::raw_proto
