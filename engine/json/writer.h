#pragma once

// Compact JSON writing for everything the engine answers.
//
//   json::Writer w;
//   w.begin_object();
//   w.key("lutId");
//   w.string("lut-1");
//   w.end_object();
//   std::string text = w.take();          // {"lutId":"lut-1"}
//
//   w.record(lut);                        // a record declared for the reader
//                                         // (json/reader.h) is written field by
//                                         // field in its declared order; its
//                                         // floats as single precision
//   w.value(nlohmann::json{...});         // a generic value: members sorted
//                                         // by key, floats as doubles
//
// Numbers: integers in plain decimal; floats as the shortest text that reads
// back to the same value, always with a fraction or exponent; non-finite
// floats as null. Strings escape only what JSON requires; everything else,
// '/' and non-ASCII included, is written unchanged.

#include <cstdint>
#include <concepts>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "json/traits.h"

namespace vornel::json {

// Appends `text` as a quoted, escaped JSON string literal.
void append_string_literal(std::string &out, std::string_view text);

class Writer {
 public:
  Writer() { out_.reserve(128); }

  void null();
  void boolean(bool value);
  template <std::integral Int>
  requires(!std::same_as<Int, bool>) void integer(Int value) {
    separate();
    out_ += std::to_string(value);
  }
  void number(double value);
  void number(float value);
  void string(std::string_view value);

  void begin_object();
  void key(std::string_view name);
  void end_object();
  void begin_array();
  void end_array();

  // A generic value: object members in key order, every float as a double.
  void value(const nlohmann::json &value);

  // A declared record, field by field in declaration order (see json/reader.h).
  template <class T>
  void record(const T &value);

  // Any type the record machinery knows: text, flags, integers, floats,
  // optionals (null when empty), lists, maps, records, enums, generic values.
  template <class V>
  void any(const V &value);

  std::string take() { return std::move(out_); }

 private:
  void separate();

  std::string out_;
  bool need_comma_ = false;
};

namespace detail {

class RecordWriter {
 public:
  explicit RecordWriter(Writer &writer) : writer_(writer) {}
  void record(std::string_view) {}
  template <class V>
  void field(std::string_view name, V &value) {
    writer_.key(name);
    writer_.any(value);
  }
  template <class V>
  void defaulted(std::string_view name, V &value) {
    field(name, value);
  }

 private:
  Writer &writer_;
};

}  // namespace detail

template <class T>
void Writer::record(const T &value) {
  begin_object();
  detail::RecordWriter fields(*this);
  // The field list takes the record by reference so that one declaration
  // serves reading and writing; writing never changes it.
  json_fields(fields, const_cast<T &>(value));
  end_object();
}

template <class V>
void Writer::any(const V &value) {
  if constexpr (std::same_as<V, bool>) {
    boolean(value);
  } else if constexpr (std::integral<V>) {
    integer(value);
  } else if constexpr (std::floating_point<V>) {
    number(value);
  } else if constexpr (std::convertible_to<const V &, std::string_view>) {
    string(value);
  } else if constexpr (std::same_as<V, nlohmann::json>) {
    this->value(value);
  } else if constexpr (detail::is_optional<V>) {
    if (value)
      any(*value);
    else
      null();
  } else if constexpr (detail::is_vector<V>) {
    // An integer list (a LUT's million bytes) is written into room made once.
    using Item = typename V::value_type;
    if constexpr (std::integral<Item>)
      out_.reserve(out_.size() + value.size() * (std::numeric_limits<Item>::digits10 + 3) + 2);
    begin_array();
    for (const auto &item : value) any(item);
    end_array();
  } else if constexpr (detail::is_string_map<V>) {
    begin_object();
    for (const auto &[name, item] : value) {
      key(name);
      any(item);
    }
    end_object();
  } else if constexpr (std::is_enum_v<V>) {
    string(json_variants(static_cast<V *>(nullptr))[static_cast<std::size_t>(value)]);
  } else {
    record(value);
  }
}

}  // namespace vornel::json
