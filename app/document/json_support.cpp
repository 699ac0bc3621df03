/*
 * Reads single JSON values strictly, throwing DecodeError on a value of the wrong kind, and
 * searches a JSON tree for a number that is not finite. The record, list and map readers end in
 * these functions, so one bad value makes the whole decode fail.
 */
#include "document/json_support.h"

#include <cmath>
#include <limits>

namespace vornel::bridge {

double JsonReader<double>::read(const Json &value) {
  if (!value.is_number()) throw DecodeError("expected a number");
  return value.get<double>();
}

qint64 JsonReader<qint64>::read(const Json &value) {
  // nlohmann counts unsigned numbers as integers too, so the second test leaves them to the range
  // check below.
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<qint64>();
  if (value.is_number_unsigned()) {
    const auto unsignedValue = value.get<std::uint64_t>();
    if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
      throw DecodeError("integer out of range");
    return static_cast<qint64>(unsignedValue);
  }
  if (value.is_number_float()) {
    // A writer may put an integer as 3.0; 3.5 is not an integer.
    const double number = value.get<double>();
    // 3.0 equals its truncation and passes, 3.5 does not. The bound lies just under 2^63, about
    // 9.22e18, so the cast cannot overflow; infinity fails it and NaN fails the equality.
    if (std::trunc(number) == number && std::fabs(number) < 9.2e18) return static_cast<qint64>(number);
  }
  throw DecodeError("expected an integer");
}

bool JsonReader<bool>::read(const Json &value) {
  if (!value.is_boolean()) throw DecodeError("expected true or false");
  return value.get<bool>();
}

QString JsonReader<QString>::read(const Json &value) {
  if (!value.is_string()) throw DecodeError("expected a string");
  return QString::fromStdString(value.get_ref<const std::string &>());
}

}  // namespace vornel::bridge

namespace vornel::bridge {

namespace {

// Searches depth first and stops at the first hit, lengthening the path by ".key" or "[index]" on
// each level; a key at the top gets no leading dot.
std::optional<std::string> findNonFinite(const Json &value, const std::string &path) {
  if (value.is_number_float()) {
    if (!std::isfinite(value.get<double>())) return path;
  } else if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      const std::string childPath = path.empty() ? it.key() : path + "." + it.key();
      if (auto found = findNonFinite(it.value(), childPath)) return found;
    }
  } else if (value.is_array()) {
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (auto found = findNonFinite(value[i], path + "[" + std::to_string(i) + "]")) return found;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> firstNonFinitePath(const Json &value) { return findNonFinite(value, {}); }

}  // namespace vornel::bridge
