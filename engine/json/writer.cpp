/*
 * Appends compact JSON to one string as the calls arrive, with a single flag deciding where commas
 * go. Values, keys and opening brackets first call separate(), which writes a comma if something
 * precedes them at the same level; keys and opening brackets then clear the flag, and closing
 * brackets set it. No stack of open containers is kept, so the caller must balance the begin and
 * end calls and put a key before each object member. value() walks a generic JSON tree by
 * recursion through the same calls.
 */
#include "json/writer.h"

#include <cmath>

#include "json/number.h"

namespace vornel::json {

void append_string_literal(std::string &out, std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  out.push_back('"');
  for (char c : text) {
    // The unsigned copy keeps bytes from 0x80 up out of the control-character branch where char is
    // signed, so UTF-8 passes through unchanged.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out.push_back(hex[byte >> 4]);
          out.push_back(hex[byte & 0xF]);
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
}

void Writer::separate() {
  if (need_comma_) out_.push_back(',');
  need_comma_ = true;
}

void Writer::null() {
  separate();
  out_ += "null";
}

void Writer::boolean(bool value) {
  separate();
  out_ += value ? "true" : "false";
}

void Writer::number(double value) {
  separate();
  if (std::isfinite(value))
    append_shortest(out_, value);
  else
    out_ += "null";
}

void Writer::number(float value) {
  separate();
  if (std::isfinite(value))
    append_shortest(out_, value);
  else
    out_ += "null";
}

void Writer::string(std::string_view value) {
  separate();
  append_string_literal(out_, value);
}

void Writer::begin_object() {
  separate();
  out_.push_back('{');
  need_comma_ = false;
}

void Writer::key(std::string_view name) {
  separate();
  append_string_literal(out_, name);
  out_.push_back(':');
  // The value that follows calls separate() as well; with the flag still set, a comma would land
  // after the colon.
  need_comma_ = false;
}

void Writer::end_object() {
  out_.push_back('}');
  // An empty object leaves the flag cleared, so it is set here for the next sibling to get its
  // comma.
  need_comma_ = true;
}

void Writer::begin_array() {
  separate();
  out_.push_back('[');
  need_comma_ = false;
}

void Writer::end_array() {
  out_.push_back(']');
  need_comma_ = true;
}

void Writer::value(const nlohmann::json &value) {
  using Type = nlohmann::json::value_t;
  switch (value.type()) {
    case Type::null:
    case Type::discarded: null(); break;
    case Type::boolean: boolean(value.get<bool>()); break;
    case Type::number_integer: integer(value.get<std::int64_t>()); break;
    case Type::number_unsigned: integer(value.get<std::uint64_t>()); break;
    case Type::number_float: number(value.get<double>()); break;
    case Type::string: string(value.get_ref<const std::string &>()); break;
    case Type::array:
      begin_array();
      for (const auto &item : value) this->value(item);
      end_array();
      break;
    case Type::object:
      // nlohmann's objects are std::map, already in byte order of the keys.
      begin_object();
      for (auto item = value.begin(); item != value.end(); ++item) {
        key(item.key());
        this->value(item.value());
      }
      end_object();
      break;
    case Type::binary:
      begin_array();
      for (auto byte : value.get_binary()) integer(byte);
      end_array();
      break;
  }
}

}  // namespace vornel::json
