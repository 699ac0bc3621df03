/*
 * Holds an opened photo's data in plain structs and pairs each with a json_fields overload that
 * names the record and passes its fields by reference to a visitor F. FfiPhoto nests the RAW white
 * balance and lens records as optionals, each with an overload of its own. A member added to a
 * struct stays out of the answer until its overload gets a line for it.
 */
#pragma once

// The open calls' answer, written field by field in declaration order with
// every key present (absent values as null).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vornel::ffi {

struct FfiRawWbValue {
  float kelvin = 0;
  float tint = 0;
};

struct FfiRawWbMeta {
  FfiRawWbValue as_shot;
  FfiRawWbValue auto_wb;
  // These limits stand unless the code that fills the record overwrites them.
  float min_kelvin = 2000.0f;
  float max_kelvin = 50000.0f;
  float min_tint = -150.0f;
  float max_tint = 150.0f;
};

struct FfiLensMeta {
  std::string status;
  std::optional<std::string> lens;
  std::optional<std::string> source;
  std::optional<double> confidence;
  // No list and an empty list are different answers: null and [].
  std::optional<std::vector<std::string>> candidates;
};

struct FfiPhoto {
  std::string id;
  std::string name;
  std::string path;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool is_raw = false;
  std::optional<std::string> capture_date;
  std::optional<FfiRawWbMeta> raw_white_balance;
  std::optional<FfiLensMeta> lens_correction;
};

template <class F>
void json_fields(F &f, FfiRawWbValue &r) {
  f.record("FfiRawWbValue");
  f.field("kelvin", r.kelvin);
  f.field("tint", r.tint);
}

template <class F>
void json_fields(F &f, FfiRawWbMeta &r) {
  f.record("FfiRawWbMeta");
  f.field("asShot", r.as_shot);
  // The key is a C++ keyword, so the member needs a different name.
  f.field("auto", r.auto_wb);
  f.field("minKelvin", r.min_kelvin);
  f.field("maxKelvin", r.max_kelvin);
  f.field("minTint", r.min_tint);
  f.field("maxTint", r.max_tint);
}

template <class F>
void json_fields(F &f, FfiLensMeta &r) {
  f.record("FfiLensMeta");
  f.field("status", r.status);
  f.field("lens", r.lens);
  f.field("source", r.source);
  f.field("confidence", r.confidence);
  f.field("candidates", r.candidates);
}

template <class F>
void json_fields(F &f, FfiPhoto &r) {
  f.record("FfiPhoto");
  f.field("id", r.id);
  f.field("name", r.name);
  f.field("path", r.path);
  f.field("width", r.width);
  f.field("height", r.height);
  f.field("isRaw", r.is_raw);
  f.field("captureDate", r.capture_date);
  f.field("rawWhiteBalance", r.raw_white_balance);
  f.field("lensCorrection", r.lens_correction);
}

}  // namespace vornel::ffi
