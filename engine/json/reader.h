#pragma once

// Strict JSON reading with the engine's own error texts, each ending in
// " at line L column C".
//
// Declaring a record: one function, found by argument-dependent lookup in the
// record's namespace, names the record and lists its keys in their order.
//
//   struct CloseReq { std::string photo_id; };
//
//   template <class F>
//   void json_fields(F &f, CloseReq &r) {
//     f.record("CloseReq");               // messages say "struct CloseReq"
//     f.field("photoId", r.photo_id);     // required ...
//   }
//
//   auto req = json::read_json<CloseReq>(text);   // json::ReadResult<CloseReq>
//   if (!req) return err_json(req.error());
//
// Keys:
//   f.field(name, member)      required; a std::optional member may be absent
//                              or null in an object, but still takes its place
//                              in the array form
//   f.defaulted(name, member)  may be absent (in both forms): the member keeps
//                              the value the record was built with
// Member types: std::string, bool, std::uint8_t, std::uint32_t, std::uint64_t,
// float, double, std::optional<V>, std::vector<V>, std::map<std::string, V>
// (a repeated name keeps its last value), nlohmann::json (a generic value),
// other declared records, and enums that declare their variant texts:
//
//   enum class MaskKind { Radial, Linear, Brush };
//   constexpr std::array<std::string_view, 3> json_variants(MaskKind *) {
//     return {"radial", "linear", "brush"};
//   }
//
// A record is read from an object (unknown members skipped whatever their
// depth, without recursion) or from an array of its values in key order.
// json::read_json<nlohmann::json>(text) reads a generic value; objects and
// arrays nested deeper than 127 fail with "recursion limit exceeded".
// For a shape the declarations cannot express, write a reader on the Reader
// primitives below (open_compound / next_key / colon / next_element /
// close_compound) and declare it as
//   bool json_read(json::Reader &, MyType &)   // found by lookup, like json_fields

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/expected.h"
#include "json/traits.h"

namespace vornel::json {

// The answer of a read: the value, or the reader's message.
template <class T>
using ReadResult = Expected<T, std::string>;

// A number as the text wrote it: an integer when written without fraction or
// exponent and within 64 bits, otherwise a double.
struct Number {
  enum class Kind { Unsigned, Negative, Float } kind = Kind::Unsigned;
  std::uint64_t unsigned_value = 0;
  std::int64_t negative_value = 0;
  double float_value = 0;
};

// The syntax failures of the reader; their texts are fixed.
enum class Syntax {
  EofWhileParsingValue,
  EofWhileParsingObject,
  EofWhileParsingList,
  EofWhileParsingString,
  ExpectedColon,
  ExpectedObjectCommaOrEnd,
  ExpectedListCommaOrEnd,
  ExpectedSomeValue,
  ExpectedSomeIdent,
  KeyMustBeAString,
  InvalidNumber,
  NumberOutOfRange,
  InvalidEscape,
  InvalidUnicodeCodePoint,
  ControlCharacterWhileParsingString,
  LoneLeadingSurrogateInHexEscape,
  UnexpectedEndOfHexEscape,
  TrailingCharacters,
  TrailingComma,
  RecursionLimitExceeded,
};

// A cursor over one text. Every reading operation answers false once a
// failure is recorded; the first failure is kept and later ones are ignored.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // Values.
  bool string(std::string &out);
  bool boolean(bool &out);
  bool unsigned_integer(std::uint64_t &out, std::uint64_t max, std::string_view expected);
  bool f32(float &out);
  bool f64(double &out);
  bool unit();                      // null, where nothing else is accepted
  bool option(bool &is_null);       // consumes null; otherwise leaves the value
  bool value(nlohmann::json &out);  // any JSON value, nesting limited
  bool skip();                      // any well-formed value, at any depth
  // A variant text, or the one-member object form {"name": null}; `index`
  // is the position of the name in `names`.
  bool variant(std::size_t &index, const std::string_view *names, std::size_t count);

  // Compound values. open_compound reads the opening bracket of one of the
  // accepted kinds, otherwise fails with the invalid-type text naming `expected`.
  enum class Accept { Object, Array, ObjectOrArray };
  bool open_compound(std::string_view expected, Accept accept, bool &is_array);
  // The next member name; `has` is false at the closing brace.
  bool next_key(bool &first, bool &has, std::string &key);
  bool colon();
  // Whether another element follows; false `has` at the closing bracket.
  bool next_element(bool &first, bool &has);
  // Ends a compound opened by open_compound. Call it also after a failure
  // inside the compound, so that messages point where the reading stopped.
  bool close_compound(bool is_array);
  // Only blank space may follow the value.
  bool end();

  // A failure of meaning rather than syntax ("missing field `x`"); its
  // position is where the enclosing value ends.
  bool fail(std::string message);
  bool failed() const { return failure_.has_value(); }
  // The first failure, with its position.
  std::string message() const;

 private:
  std::optional<char> peek_blank();
  std::optional<char> peek() const;
  char next_or_nul();
  bool fail_at(Syntax code, std::size_t position);
  bool fail_here(Syntax code) { return fail_at(code, pos_); }
  bool fail_peek(Syntax code);
  bool no_trailing_comma(char close);
  void fix_position();
  bool ident(std::string_view rest);
  bool number(bool positive, Number &out, bool skipping);
  bool string_body(std::string *out);
  bool escape(std::string *out);
  bool hex4(std::uint16_t &out);
  bool invalid_type(std::string_view expected);
  bool parsed_number(Number &out);
  bool enter();
  void leave() { ++remaining_depth_; }

  struct Failure {
    std::string message;
    std::optional<std::size_t> position;
  };

  std::string_view text_;
  std::size_t pos_ = 0;
  int remaining_depth_ = 128;
  std::optional<Failure> failure_;
};

// Texts of the describing parts of messages, exposed for the few readers that
// build their own messages.
std::string describe_number(const Number &number);
std::string unknown_variant(std::string_view found, const std::string_view *names, std::size_t count);

// ---------------------------------------------------------------------------
// Reading declared types.

template <class V>
bool read(Reader &r, V &out);

namespace detail {

// Collects the record's name, key count and array-form minimum.
struct RecordShape {
  std::string_view name;
  std::size_t keys = 0;
  std::size_t min_elements = 0;
  void record(std::string_view record_name) { name = record_name; }
  template <class V>
  void field(std::string_view, V &) {
    min_elements = ++keys;
  }
  template <class V>
  void defaulted(std::string_view, V &) {
    ++keys;
  }
};

// Reads the member named `key`, refusing a repeat.
struct MemberReader {
  Reader &r;
  std::string_view key;
  std::vector<bool> &seen;
  std::size_t index = 0;
  bool matched = false;
  bool ok = true;

  void record(std::string_view) {}
  template <class V>
  void field(std::string_view name, V &member) {
    const std::size_t bit = index++;
    if (matched || name != key) return;
    matched = true;
    if (seen[bit]) {
      ok = r.fail("duplicate field `" + std::string(name) + "`");
      return;
    }
    seen[bit] = true;
    ok = r.colon() && read(r, member);
  }
  template <class V>
  void defaulted(std::string_view name, V &member) {
    field(name, member);
  }
};

// Names the first required key that was not seen.
struct MissingCheck {
  Reader &r;
  const std::vector<bool> &seen;
  std::size_t index = 0;
  bool ok = true;

  void record(std::string_view) {}
  template <class V>
  void field(std::string_view name, V &) {
    const bool was_seen = seen[index++];
    if (ok && !was_seen && !is_optional<V>) ok = r.fail("missing field `" + std::string(name) + "`");
  }
  template <class V>
  void defaulted(std::string_view, V &) {
    ++index;
  }
};

// Reads the array form, value by value in key order. When the values run
// out, defaulted keys keep their values and the first other key fails the
// read, naming its own position as the length.
struct ElementReader {
  Reader &r;
  const RecordShape &shape;
  std::size_t index = 0;
  bool first = true;
  bool ended = false;
  bool ok = true;

  void record(std::string_view) {}
  template <class V>
  void field(std::string_view, V &member) {
    const std::size_t position = index;
    if (step(member) || !ok) return;
    ok = r.fail("invalid length " + std::to_string(position) + ", expected struct " + std::string(shape.name) +
                " with " + std::to_string(shape.keys) + (shape.keys == 1 ? " element" : " elements"));
  }
  template <class V>
  void defaulted(std::string_view, V &member) {
    step(member);
  }

 private:
  // True when a value was read into the member (or a failure happened).
  template <class V>
  bool step(V &member) {
    ++index;
    if (!ok) return true;
    if (!ended) {
      bool has = false;
      if (!r.next_element(first, has)) return !(ok = false);
      if (has) {
        ok = read(r, member);
        return true;
      }
      ended = true;
    }
    return false;
  }
};

template <class T>
bool read_record(Reader &r, T &out) {
  RecordShape shape;
  json_fields(shape, out);
  bool is_array = false;
  if (!r.open_compound("struct " + std::string(shape.name), Reader::Accept::ObjectOrArray, is_array)) return false;
  bool ok = true;
  if (is_array) {
    ElementReader elements{r, shape};
    json_fields(elements, out);
    ok = elements.ok;
  } else {
    std::vector<bool> seen(shape.keys);
    bool first = true;
    std::string key;
    while (ok) {
      bool has = false;
      if (!r.next_key(first, has, key)) {
        ok = false;
        break;
      }
      if (!has) break;
      MemberReader member{r, key, seen};
      json_fields(member, out);
      ok = member.ok && (member.matched || (r.colon() && r.skip()));
    }
    if (ok) {
      MissingCheck missing{r, seen};
      json_fields(missing, out);
      ok = missing.ok;
    }
  }
  return r.close_compound(is_array) && ok;
}

template <class V, class = void>
inline constexpr bool has_fields = false;
template <class V>
inline constexpr bool
    has_fields<V, std::void_t<decltype(json_fields(std::declval<RecordShape &>(), std::declval<V &>()))>> = true;

template <class V, class = void>
inline constexpr bool has_custom_reader = false;
template <class V>
inline constexpr bool
    has_custom_reader<V, std::void_t<decltype(json_read(std::declval<Reader &>(), std::declval<V &>()))>> = true;

}  // namespace detail

template <class V>
bool read(Reader &r, V &out) {
  if constexpr (std::is_same_v<V, std::string>) {
    return r.string(out);
  } else if constexpr (std::is_same_v<V, bool>) {
    return r.boolean(out);
  } else if constexpr (std::is_same_v<V, std::uint8_t> || std::is_same_v<V, std::uint32_t> ||
                       std::is_same_v<V, std::uint64_t>) {
    constexpr std::string_view expected = sizeof(V) == 1 ? "u8" : sizeof(V) == 4 ? "u32" : "u64";
    std::uint64_t wide = 0;
    if (!r.unsigned_integer(wide, static_cast<std::uint64_t>(static_cast<V>(-1)), expected)) return false;
    out = static_cast<V>(wide);
    return true;
  } else if constexpr (std::is_same_v<V, float>) {
    return r.f32(out);
  } else if constexpr (std::is_same_v<V, double>) {
    return r.f64(out);
  } else if constexpr (std::is_same_v<V, nlohmann::json>) {
    return r.value(out);
  } else if constexpr (detail::is_optional<V>) {
    bool is_null = false;
    if (!r.option(is_null)) return false;
    if (is_null) {
      out.reset();
      return true;
    }
    return read(r, out.emplace());
  } else if constexpr (detail::is_vector<V>) {
    bool is_array = false;
    if (!r.open_compound("a sequence", Reader::Accept::Array, is_array)) return false;
    out.clear();
    bool first = true;
    bool ok = true;
    while (ok) {
      bool has = false;
      ok = r.next_element(first, has);
      if (!ok || !has) break;
      ok = read(r, out.emplace_back());
    }
    return r.close_compound(true) && ok;
  } else if constexpr (detail::is_string_map<V>) {
    bool is_array = false;
    if (!r.open_compound("a map", Reader::Accept::Object, is_array)) return false;
    out.clear();
    bool first = true;
    bool ok = true;
    std::string key;
    while (ok) {
      bool has = false;
      ok = r.next_key(first, has, key);
      if (!ok || !has) break;
      typename V::mapped_type item{};
      ok = r.colon() && read(r, item);
      if (ok) out.insert_or_assign(key, std::move(item));
    }
    return r.close_compound(false) && ok;
  } else if constexpr (std::is_enum_v<V>) {
    constexpr auto names = json_variants(static_cast<V *>(nullptr));
    std::size_t index = 0;
    if (!r.variant(index, names.data(), names.size())) return false;
    out = static_cast<V>(index);
    return true;
  } else if constexpr (detail::has_custom_reader<V>) {
    return json_read(r, out);
  } else {
    static_assert(detail::has_fields<V>, "declare json_fields for this record");
    return detail::read_record(r, out);
  }
}

// Reads one whole text as a V; only blank space may follow it.
template <class V>
ReadResult<V> read_json(std::string_view text) {
  Reader r(text);
  V value{};
  if (read(r, value) && r.end()) return value;
  return ReadResult<V>::failure(r.message());
}

}  // namespace vornel::json
