#include "raw_proto/response_json.h"

#include <nlohmann/json.hpp>

#include <limits>
#include <stdexcept>

namespace vornel::raw_proto {
namespace {

using nlohmann::json;

struct ReadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

const json &field(const json &object, const char *name) {
  auto it = object.find(name);
  if (it == object.end()) throw ReadError(std::string("missing field `") + name + "`");
  return *it;
}

template <class T>
T read_uint(const json &value) {
  if (!value.is_number_unsigned() || value.get<std::uint64_t>() > std::numeric_limits<T>::max())
    throw ReadError("invalid value: " + value.dump() + ", expected unsigned integer");
  return static_cast<T>(value.get<std::uint64_t>());
}

float read_float(const json &value) {
  if (!value.is_number()) throw ReadError("invalid type: " + value.dump() + ", expected f32");
  return value.get<float>();
}

template <std::size_t N, class T, class Read>
std::array<T, N> read_array(const json &value, Read read) {
  if (!value.is_array() || value.size() != N)
    throw ReadError("invalid length, expected an array of " + std::to_string(N));
  std::array<T, N> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = read(value[i]);
  return out;
}

template <class T, class Read>
std::optional<T> optional_field(const json &object, const char *name, Read read) {
  auto it = object.find(name);
  if (it == object.end() || it->is_null()) return std::nullopt;
  return read(*it);
}

std::string read_string(const json &value) {
  if (!value.is_string()) throw ReadError("invalid type, expected a string");
  return value.get<std::string>();
}

bool read_bool(const json &value) {
  if (!value.is_boolean()) throw ReadError("invalid type, expected a boolean");
  return value.get<bool>();
}

std::vector<std::uint8_t> read_bytes(const json &value) {
  if (!value.is_array()) throw ReadError("invalid type, expected a sequence");
  std::vector<std::uint8_t> out;
  for (const auto &item : value) out.push_back(read_uint<std::uint8_t>(item));
  return out;
}

Matrix3 read_matrix(const json &value) {
  return read_array<3, std::array<float, 3>>(
      value, [](const json &row) { return read_array<3, float>(row, read_float); });
}

LensMeta read_lens(const json &object) {
  if (!object.is_object()) throw ReadError("invalid type, expected struct LensMeta");
  LensMeta lens;
  lens.name = optional_field<std::string>(object, "name", read_string);
  lens.make = optional_field<std::string>(object, "make", read_string);
  lens.id = optional_field<std::uint64_t>(object, "id", read_uint<std::uint64_t>);
  lens.focal_length = optional_field<float>(object, "focal_length", read_float);
  lens.min_focal = optional_field<float>(object, "min_focal", read_float);
  lens.max_focal = optional_field<float>(object, "max_focal", read_float);
  lens.max_aperture = optional_field<float>(object, "max_aperture", read_float);
  return lens;
}

RawMeta read_meta(const json &object) {
  if (!object.is_object()) throw ReadError("invalid type, expected struct RawMeta");
  RawMeta meta;
  meta.width = read_uint<std::uint32_t>(field(object, "width"));
  meta.height = read_uint<std::uint32_t>(field(object, "height"));
  meta.orientation = read_uint<std::uint16_t>(field(object, "orientation"));
  meta.make = read_string(field(object, "make"));
  meta.model = read_string(field(object, "model"));
  meta.cam_mul = read_array<4, float>(field(object, "cam_mul"), read_float);
  meta.cam_xyz = read_matrix(field(object, "cam_xyz"));
  meta.rgb_cam = read_matrix(field(object, "rgb_cam"));
  meta.colors = read_uint<std::uint32_t>(field(object, "colors"));
  meta.raw_color = read_bool(field(object, "raw_color"));
  meta.as_shot_wb_applied = read_bool(field(object, "as_shot_wb_applied"));
  meta.black = read_uint<std::uint32_t>(field(object, "black"));
  meta.linear_max = read_uint<std::uint32_t>(field(object, "linear_max"));
  meta.baseline_exposure = read_float(field(object, "baseline_exposure"));
  meta.lens = read_lens(field(object, "lens"));
  meta.dng_opcode_list3 = optional_field<std::vector<std::uint8_t>>(object, "dng_opcode_list3", read_bytes);
  meta.dng_opcode_list2 = optional_field<std::vector<std::uint8_t>>(object, "dng_opcode_list2", read_bytes);
  meta.cfa_pattern = optional_field<std::array<std::array<std::uint8_t, 2>, 2>>(
      object, "cfa_pattern", [](const json &rows) {
        return read_array<2, std::array<std::uint8_t, 2>>(rows, [](const json &row) {
          return read_array<2, std::uint8_t>(row, read_uint<std::uint8_t>);
        });
      });
  meta.crop_origin = read_array<2, std::uint32_t>(field(object, "crop_origin"), read_uint<std::uint32_t>);
  meta.active_size = read_array<2, std::uint32_t>(field(object, "active_size"), read_uint<std::uint32_t>);
  meta.has_crop_rect = read_bool(field(object, "has_crop_rect"));
  return meta;
}

Response read_variant(const std::string &name, const json &body) {
  if (name == "Closed") {
    if (!body.is_null()) throw ReadError("invalid type, expected unit variant Response::Closed");
    return response::Closed{};
  }
  if (!body.is_object()) throw ReadError("invalid type, expected struct variant Response::" + name);
  if (name == "Hello") return response::Hello{read_uint<std::uint32_t>(field(body, "version"))};
  if (name == "Opened")
    return response::Opened{read_uint<std::uint64_t>(field(body, "handle")),
                            read_meta(field(body, "meta"))};
  if (name == "Developed")
    return response::Developed{read_uint<std::uint32_t>(field(body, "width")),
                               read_uint<std::uint32_t>(field(body, "height")),
                               read_float(field(body, "gain")),
                               read_array<3, float>(field(body, "wb_scale"), read_float),
                               read_uint<std::uint64_t>(field(body, "len"))};
  if (name == "Thumbnail") return response::Thumbnail{read_uint<std::uint64_t>(field(body, "len"))};
  if (name == "Error") return response::Error{read_string(field(body, "message"))};
  throw ReadError("unknown variant `" + name + "`");
}

}  // namespace

IoResult<Response> response_from_json(std::string_view text) {
  try {
    json value = json::parse(text);
    if (value.is_string() && value.get<std::string>() == "Closed") return Response{response::Closed{}};
    if (!value.is_object() || value.size() != 1)
      return IoError{"invalid type, expected variant identifier"};
    return read_variant(value.begin().key(), value.begin().value());
  } catch (const ReadError &error) {
    return IoError{error.what()};
  } catch (const json::exception &error) {
    return IoError{error.what()};
  }
}

}  // namespace vornel::raw_proto
