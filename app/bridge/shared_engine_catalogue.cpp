/*
 * Asks the engine library what it can do, which parameters and presets it has, and what a LUT text
 * contains. Each query blocks its caller until the engine's answer has been decoded, and nothing
 * is kept between calls.
 */
#include "bridge/cube_request.h"
#include "bridge/engine_answer.h"
#include "bridge/shared_engine.h"

// The catalogue queries need no session: they run on the caller's thread,
// and a missing or unreadable answer is "nothing", never a failure.

namespace vornel::bridge {

std::optional<EngineCapabilities> SharedEngine::capabilities() {
  const auto answer = ffiString(calls_, calls_.capabilities);
  return capabilitiesFromAnswer(answer ? answer->c_str() : nullptr);
}

std::optional<EngineParamSpecs> SharedEngine::paramSpecs() {
  const auto contractText = ffiString(calls_, calls_.param_specs);
  if (!contractText) return std::nullopt;
  auto contract = decodeJsonText<RecipeContract>(*contractText);
  if (!contract) return std::nullopt;
  // The contract is required but the default recipe is not: if its text is missing or unreadable,
  // the recipe is built from each parameter's defaultValue. A parameter "a" with default 0.5
  // becomes the entry a = 0.5.
  const auto recipeText = ffiString(calls_, calls_.default_recipe);
  if (auto recipe = recipeText ? decodeJsonText<Recipe>(*recipeText) : std::nullopt)
    return EngineParamSpecs{std::move(*contract), std::move(*recipe)};
  Recipe defaults;
  for (const ParamSpec &parameter : contract->parameters) defaults.insert(parameter.name, parameter.defaultValue);
  return EngineParamSpecs{std::move(*contract), std::move(defaults)};
}

QList<PresetInfo> SharedEngine::presetList() {
  const auto listText = ffiString(calls_, calls_.preset_list);
  const auto names = listText ? decodeJsonText<QList<QString>>(*listText) : std::nullopt;
  if (!names) return {};
  QList<PresetInfo> presets;
  // One engine call per name, in the order of the list. A preset that fails is left out, so the
  // result can be shorter than the list of names.
  for (const QString &name : *names) {
    const auto answer = ffiCall(calls_, "{\"name\":" + jsonStringLiteral(name) + "}", calls_.preset_full);
    if (!answer) continue;
    if (auto preset = decodedFromAnswer<PresetInfo>(name, *answer)) presets.append(std::move(preset.value()));
  }
  return presets;
}

std::optional<CreativeLutM> SharedEngine::parseCubeLut(const QByteArray &utf8Text) {
  const auto answer = ffiCall(calls_, cubeRequest(std::string_view(utf8Text.constData(), std::size_t(utf8Text.size()))),
                              calls_.parse_cube_lut);
  if (!answer) return std::nullopt;
  return creativeLutFromAnswer(*answer);
}

}  // namespace vornel::bridge
