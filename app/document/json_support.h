#pragma once

// Strict JSON reading for the application's records. nlohmann's own getters
// are lenient where our formats are not (a boolean reads as a number, 4.5 reads
// as the integer 4), so every record's from_json goes through these readers.
// They throw DecodeError; decoding entry points catch it and answer "nothing".

#include "document/json_fwd.h"

#include <QList>
#include <QMap>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vornel::bridge {

class DecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

template <class T>
struct JsonReader {
  // Records: their own ADL from_json.
  static T read(const Json &value) {
    T result{};
    from_json(value, result);
    return result;
  }
};

template <>
struct JsonReader<double> {
  static double read(const Json &value);
};

template <>
struct JsonReader<qint64> {
  static qint64 read(const Json &value);
};

template <>
struct JsonReader<bool> {
  static bool read(const Json &value);
};

template <>
struct JsonReader<QString> {
  static QString read(const Json &value);
};

template <class T>
struct JsonReader<QList<T>> {
  static QList<T> read(const Json &value) {
    if (!value.is_array()) throw DecodeError("expected an array");
    QList<T> result;
    result.reserve(static_cast<qsizetype>(value.size()));
    for (const Json &element : value) result.append(JsonReader<T>::read(element));
    return result;
  }
};

template <class T>
struct JsonReader<QMap<QString, T>> {
  static QMap<QString, T> read(const Json &value) {
    if (!value.is_object()) throw DecodeError("expected an object");
    QMap<QString, T> result;
    for (auto it = value.begin(); it != value.end(); ++it)
      result.insert(QString::fromStdString(it.key()), JsonReader<T>::read(it.value()));
    return result;
  }
};

// The value under `key`, which must be there and not null.
template <class T>
T readMember(const Json &object, std::string_view key) {
  if (!object.is_object()) throw DecodeError("expected an object");
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) throw DecodeError("missing key " + std::string(key));
  return JsonReader<T>::read(*found);
}

// Writes `key` only when there is a value: an absent optional stays absent.
template <class T>
void putIfPresent(Json &out, const char *key, const std::optional<T> &value) {
  if (value) out[key] = *value;
}

// Absent when the key is missing or null; a value of another kind still fails.
template <class T>
std::optional<T> readOptionalMember(const Json &object, std::string_view key) {
  if (!object.is_object()) throw DecodeError("expected an object");
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return std::nullopt;
  return JsonReader<T>::read(*found);
}

// JSON cannot hold NaN or infinity (nlohmann would silently write null). The
// path of the first such number, as "recipe.exposure" or "masks[0].radial.cx";
// nothing when every number is finite.
std::optional<std::string> firstNonFinitePath(const Json &value);

// Reads a whole value, answering nothing instead of throwing.
template <class T>
std::optional<T> decodeJson(const Json &value) {
  try {
    return JsonReader<T>::read(value);
  } catch (const std::exception &) {
    return std::nullopt;
  }
}

// Parses text and reads it as T; nothing when either step fails.
template <class T>
std::optional<T> decodeJsonText(std::string_view text) {
  const Json value = Json::parse(text, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return decodeJson<T>(value);
}

}  // namespace vornel::bridge

// Writing and reading Qt's text, list and map types through nlohmann, so that
// `json = record` and `json.get<Record>()` work for records holding them.
namespace nlohmann {

template <>
struct adl_serializer<QString> {
  static void to_json(json &out, const QString &text) { out = text.toStdString(); }
  static void from_json(const json &in, QString &text) { text = vornel::bridge::JsonReader<QString>::read(in); }
};

template <class T>
struct adl_serializer<QList<T>> {
  static void to_json(json &out, const QList<T> &list) {
    out = json::array();
    for (const T &element : list) out.push_back(element);
  }
  static void from_json(const json &in, QList<T> &list) { list = vornel::bridge::JsonReader<QList<T>>::read(in); }
};

template <class T>
struct adl_serializer<QMap<QString, T>> {
  static void to_json(json &out, const QMap<QString, T> &map) {
    out = json::object();
    for (auto it = map.cbegin(); it != map.cend(); ++it) out[it.key().toStdString()] = it.value();
  }
  static void from_json(const json &in, QMap<QString, T> &map) {
    map = vornel::bridge::JsonReader<QMap<QString, T>>::read(in);
  }
};

}  // namespace nlohmann
