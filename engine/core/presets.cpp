#include "core/presets.h"

#include <algorithm>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "core/build_defect.h"
#include "embedded/presets_json.h"

namespace vornel::presets {
namespace {

using nlohmann::json;

template <typename T>
T member(const json& object, const char* key) {
  try {
    return object.at(key).get<T>();
  } catch (const json::exception& e) {
    throw std::runtime_error(std::string("field `") + key + "`: " + e.what());
  }
}

std::vector<CurvePoint> read_points(const json& list) {
  std::vector<CurvePoint> points;
  for (const json& point : list) {
    points.push_back({member<float>(point, "x"), member<float>(point, "y")});
  }
  return points;
}

BuiltInPresetDef read_definition(const json& object) {
  const json preset = member<json>(object, "preset");
  const json curves = member<json>(preset, "curves");
  const json values = member<json>(preset, "global");
  Recipe global;
  for (const auto& [name, value] : values.items()) {
    if (!value.is_number()) throw std::runtime_error("field `" + name + "`: not a number");
    global[name] = value.get<float>();
  }
  return BuiltInPresetDef{
      .name = member<std::string>(object, "name"),
      .swatch = member<std::string>(object, "swatch"),
      .preset = {.global = std::move(global),
                 .curves = {.rgb = read_points(member<json>(curves, "rgb")),
                            .r = read_points(member<json>(curves, "r")),
                            .g = read_points(member<json>(curves, "g")),
                            .b = read_points(member<json>(curves, "b"))}},
      .with_stamp = object.contains("withStamp") && member<bool>(object, "withStamp")};
}

}  // namespace

PresetsContract read_presets(std::string_view text) {
  json document;
  try {
    document = json::parse(text);
  } catch (const json::exception& e) {
    throw std::runtime_error(e.what());
  }
  PresetsContract contract{.schema_version = member<std::uint32_t>(document, "schemaVersion"), .presets = {}};
  for (const json& definition : member<json>(document, "presets")) {
    contract.presets.push_back(read_definition(definition));
  }
  return contract;
}

const std::vector<BuiltInPresetDef>& built_in_presets() {
  static const PresetsContract built_in = [] {
    try {
      return read_presets(embedded::presets_json());
    } catch (const std::exception& e) {
      stop_on_build_defect(std::string("assets/presets.json is valid JSON: ") + e.what());
    }
  }();
  return built_in.presets;
}

const BuiltInPresetDef* preset_by_name(std::string_view name) {
  const auto& all = built_in_presets();
  const auto found = std::ranges::find(all, name, &BuiltInPresetDef::name);
  return found == all.end() ? nullptr : &*found;
}

}  // namespace vornel::presets
