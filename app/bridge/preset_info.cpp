/*
 * Maps presets to and from JSON and computes the recipe that results from putting one on or taking
 * it off. Both recipe functions work on a copy and leave their arguments unchanged.
 */
#include "bridge/preset_info.h"

#include "document/json_support.h"
namespace vornel::bridge {

void to_json(Json &out, const PresetInfo &preset) {
  out = Json{{"name", preset.name},
             {"swatch", preset.swatch},
             {"withStamp", preset.withStamp},
             {"global", preset.global},
             {"curves", preset.curves}};
}

void from_json(const Json &in, PresetInfo &preset) {
  preset.name = readMember<QString>(in, "name");
  preset.swatch = readMember<QString>(in, "swatch");
  preset.withStamp = readMember<bool>(in, "withStamp");
  preset.global = readMember<Recipe>(in, "global");
  preset.curves = readMember<CurvesM>(in, "curves");
}

const QSet<QString> &whiteBalanceReferenceKeys() {
  static const QSet<QString> keys{QStringLiteral("temperature"), QStringLiteral("tint")};
  return keys;
}

Recipe applyingPresetPatch(const Recipe &recipe, const Recipe &patch) {
  Recipe out = recipe;
  // Keys the patch does not mention keep the recipe's values.
  for (auto it = patch.cbegin(); it != patch.cend(); ++it) out.insert(it.key(), it.value());
  return out;
}

Recipe resettingPresetOwnedKeys(const Recipe &recipe, const Recipe &defaults) {
  Recipe out = recipe;
  // Keys without a default also stay. With defaults of temperature 5500 and exposure 0, a recipe
  // of temperature 4800 and exposure 1 becomes 4800 and 0.
  for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
    if (!whiteBalanceReferenceKeys().contains(it.key())) out.insert(it.key(), it.value());
  return out;
}

}  // namespace vornel::bridge
