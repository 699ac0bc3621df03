/*
 * Maps the parameter contract to and from JSON and picks the display format of a parameter. The
 * conversions nest: those for RecipeContract reach the ones for ParamSpec, HslMeta and SliderSets
 * through nlohmann's lookup by type. Each pair must use the same key strings on both sides, or a
 * written contract would not read back.
 */
#include "bridge/recipe_contract.h"

#include "document/json_support.h"
#include "kit/param_format.h"
namespace vornel::bridge {

void to_json(Json &out, const ParamSpec &spec) {
  // The key is "default", a reserved word in C++, so the field behind it is called defaultValue;
  // the other keys match their fields.
  out = Json{{"name", spec.name}, {"label", spec.label}, {"group", spec.group}, {"doc", spec.doc},
             {"min", spec.min},   {"max", spec.max},     {"step", spec.step},   {"default", spec.defaultValue}};
}

void from_json(const Json &in, ParamSpec &spec) {
  spec.name = readMember<QString>(in, "name");
  spec.label = readMember<QString>(in, "label");
  spec.group = readMember<QString>(in, "group");
  spec.doc = readMember<QString>(in, "doc");
  spec.min = readMember<double>(in, "min");
  spec.max = readMember<double>(in, "max");
  spec.step = readMember<double>(in, "step");
  spec.defaultValue = readMember<double>(in, "default");
}

// Each inner pair starts with a string, which is what makes nlohmann build an object here instead
// of an array.
void to_json(Json &out, const HslMeta &hsl) { out = Json{{"bands", hsl.bands}, {"centers", hsl.centers}}; }

void from_json(const Json &in, HslMeta &hsl) {
  hsl.bands = readMember<QList<QString>>(in, "bands");
  hsl.centers = readMember<QList<double>>(in, "centers");
}

void to_json(Json &out, const SliderSets &sets) {
  out = Json{{"schemaVersion", sets.schemaVersion},
             {"macos", sets.macos},
             {"windows", sets.windows},
             {"ios", sets.ios},
             {"android", sets.android}};
}

void from_json(const Json &in, SliderSets &sets) {
  sets.schemaVersion = readMember<qint64>(in, "schemaVersion");
  sets.macos = readMember<QList<QString>>(in, "macos");
  sets.windows = readMember<QList<QString>>(in, "windows");
  sets.ios = readMember<QList<QString>>(in, "ios");
  sets.android = readMember<QList<QString>>(in, "android");
}

void to_json(Json &out, const RecipeContract &contract) {
  out = Json{{"schemaVersion", contract.schemaVersion},
             {"parameterGroups", contract.parameterGroups},
             {"hsl", contract.hsl},
             {"parameters", contract.parameters},
             {"sliderSets", contract.sliderSets}};
}

void from_json(const Json &in, RecipeContract &contract) {
  contract.schemaVersion = readMember<qint64>(in, "schemaVersion");
  contract.parameterGroups = readMember<QList<QString>>(in, "parameterGroups");
  contract.hsl = readMember<HslMeta>(in, "hsl");
  // The list is read element by element through ParamSpec's from_json, and keeps the order of the
  // JSON array.
  contract.parameters = readMember<QList<ParamSpec>>(in, "parameters");
  contract.sliderSets = readMember<SliderSets>(in, "sliderSets");
}

}  // namespace vornel::bridge

namespace vornel::kit {

// Chooses by exact, case-sensitive name. "exposure" gets its own format and its min and max are
// not consulted; any other parameter is formatted from its name and range, with step and default
// playing no part.
ParamFormat ParamFormat::forSpec(const bridge::ParamSpec &spec) {
  if (spec.name == u"exposure") return exposureEV();
  return grade(spec.name, spec.min, spec.max);
}

}  // namespace vornel::kit
