// The catalogue: what the engine offers, answered without a session from the
// built-in contract and presets documents.

#include <string>

#include <nlohmann/json.hpp>

#include "core/presets.h"
#include "core/recipe.h"
#include "core/recipe_contract.h"
#include "ffi/envelope.h"
#include "json/writer.h"
#include "ffi/request_text.h"
#include "ffi/session.h"
#include "vornel_ffi.h"

namespace vornel::ffi {
namespace {

using Json = nlohmann::json;

// Generic values below keep their members sorted and widen every float to
// double when written; the two recipe answers are written from the maps
// themselves and keep single precision.

Json capabilities() {
  // A braced list becomes an object when each of its elements is a pair that starts with a string;
  // this is what turns these rows into members. Json::array states outright that the format lists
  // are arrays.
  return {{"builtInPresets", true},
          {"compareSplit", true},
          {"creativeLut", true},
          {"crop", true},
          {"curves", true},
          {"dateStamp", true},
          {"engine", "vornel C++ engine on the CPU render layer"},
          {"exportFormats", Json::array({"jpeg", "png", "tiff"})},
          {"globalSliders", true},
          {"histogram", true},
          {"importFormats", Json::array({"jpeg", "png", "webp", "dng", "arw", "cr3", "nef", "raf"})},
          {"masks", true},
          {"nativeLivePreview", true},
          {"rawKelvinWhiteBalance", true},
          {"version", "0.0.0"},
          {"whiteBalanceEyedropper", true}};
}

Json slider_sets(const recipe::SliderSets &sets) {
  return {{"android", sets.android},
          {"ios", sets.ios},
          {"macos", sets.macos},
          {"schemaVersion", sets.schema_version},
          {"windows", sets.windows}};
}

Json param_specs() {
  // Starts as an array so that an empty list would be written as [] and not as null.
  Json parameters = Json::array();
  for (const recipe::ParamSpec &spec : recipe::param_specs()) {
    parameters.push_back({{"default", spec.default_value},
                          {"doc", spec.doc},
                          {"group", spec.group},
                          {"label", spec.label},
                          {"max", spec.max},
                          {"min", spec.min},
                          {"name", spec.name},
                          {"step", spec.step}});
  }
  // The parameter list is moved in, so it must not be used after this statement.
  return {{"hsl", {{"bands", recipe::hsl_bands()}, {"centers", recipe::hsl_centers()}}},
          {"parameterGroups", recipe::parameter_groups()},
          {"parameters", std::move(parameters)},
          {"schemaVersion", recipe::schema_version()},
          {"sliderSets", slider_sets(recipe::slider_sets())}};
}

Json curve_points(const std::vector<presets::CurvePoint> &points) {
  Json list = Json::array();
  // Each point becomes an object with x and y, in the order of the vector.
  for (const presets::CurvePoint &point : points) list.push_back({{"x", point.x}, {"y", point.y}});
  return list;
}

// Gives the whole preset, with its curves, name, swatch and stamp flag, where vornel_preset_recipe
// answers the global settings alone.
Json preset_full(const presets::BuiltInPresetDef &definition) {
  const presets::Curves &curves = definition.preset.curves;
  Json global = Json::object();
  // Storing a float in a Json value widens it: 0.1f becomes 0.10000000149011612 here, while
  // vornel_preset_recipe writes the same setting in single precision.
  for (const auto &[name, value] : definition.preset.global) global[name] = value;
  return {{"curves",
           {{"b", curve_points(curves.b)},
            {"g", curve_points(curves.g)},
            {"r", curve_points(curves.r)},
            {"rgb", curve_points(curves.rgb)}}},
          {"global", std::move(global)},
          {"name", definition.name},
          {"swatch", definition.swatch},
          {"withStamp", definition.with_stamp}};
}

// The built-in preset a lookup request names, or the message to answer.
json::ReadResult<const presets::BuiltInPresetDef *> requested_preset(const char *request) {
  using Result = json::ReadResult<const presets::BuiltInPresetDef *>;
  // Checks run from the outside in, and the first failure gives the message: unreadable request,
  // no usable name, unknown preset.
  const auto read = read_request<Json>(request);
  if (!read) return Result::failure(read.error());
  // For anything but an object the iterator is set to end(), so an array, a missing name and a
  // name that is not a string all get the same answer.
  const auto name = read->is_object() ? read->find("name") : read->end();
  if (name == read->end() || !name->is_string()) return Result::failure("missing 'name' field");
  // The reference points into the parsed request, which lives until this function returns; the
  // failure message below copies the text.
  const std::string &text = name->get_ref<const std::string &>();
  const presets::BuiltInPresetDef *found = presets::preset_by_name(text);
  if (found == nullptr) return Result::failure("preset '" + text + "' not found");
  // Points at the preset definition and not into the request, so it stays usable after the parsed
  // request is gone.
  return found;
}

// The four argument-free calls answer without the envelope.
template <class Value>
std::string bare(const Value &value) {
  // Like ok_json without the surrounding object. Failures have no form of their own here, so a
  // caller cannot look for an "err" key.
  json::Writer writer;
  writer.any(value);
  return writer.take();
}

// The enveloped answer of a preset lookup: `payload` of the preset found.
template <class Payload>
std::string preset_answer(const char *request, Payload &&payload) {
  const auto preset = requested_preset(request);
  if (!preset) return err_json(preset.error());
  // The first dereference unwraps the result, the second follows the pointer, which is not null
  // because requested_preset turns an unknown name into a failure.
  return ok_json(payload(**preset));
}

}  // namespace
}  // namespace vornel::ffi

using namespace vornel;

extern "C" char *vornel_capabilities(void) {
  return ffi::answer([] { return ffi::bare(ffi::capabilities()); });
}

extern "C" char *vornel_param_specs(void) {
  return ffi::answer([] { return ffi::bare(ffi::param_specs()); });
}

extern "C" char *vornel_default_recipe(void) {
  return ffi::answer([] { return ffi::bare(default_recipe()); });
}

extern "C" char *vornel_preset_list(void) {
  return ffi::answer([] {
    // Names keep the order of the built-in table, and each can be sent back as "name" to the two
    // lookup calls.
    std::vector<std::string> names;
    for (const presets::BuiltInPresetDef &definition : presets::built_in_presets()) {
      names.push_back(definition.name);
    }
    return ffi::bare(names);
  });
}

extern "C" char *vornel_preset_full(const char *request) {
  return ffi::answer([&] { return ffi::preset_answer(request, ffi::preset_full); });
}

extern "C" char *vornel_preset_recipe(const char *request) {
  return ffi::answer([&] {
    // The spelled-out return type keeps this a reference to the preset's own map. Without it the
    // lambda would return a copy of the whole recipe.
    return ffi::preset_answer(request, [](const presets::BuiltInPresetDef &definition) -> const Recipe & {
      return definition.preset.global;
    });
  });
}
