/*
 * Builds new edit documents by laying chosen parts of a source over a copy of a target, so
 * whatever is not named here stays the target's. scopedDoc chooses by parameter group and layer
 * switch, autoSyncMerged by single recipe keys. Neither changes its arguments.
 */
#include "library/store/scoped_doc.h"

namespace vornel::library {

namespace {

bool isWhiteBalanceKey(const QString &name) {
  return name == QLatin1String("temperature") || name == QLatin1String("tint");
}

}  // namespace

bridge::EditDoc scopedDoc(const bridge::EditDoc &source, const bridge::EditDoc &target, const SyncScope &scope,
                          const std::optional<bridge::RecipeContract> &contract, const bridge::Recipe &defaultRecipe) {
  bridge::EditDoc result = target;
  if (contract) {
    for (const bridge::ParamSpec &spec : contract->parameters) {
      // Temperature and tint follow their own switch below, even when the group they belong to is
      // selected.
      if (!scope.containsGroup(spec.group) || isWhiteBalanceKey(spec.name)) continue;
      // A value the source lacks is still written, as its default. Skipping it would leave the
      // target's own setting in place, and the two photos would differ.
      if (const auto value = source.recipe.constFind(spec.name); value != source.recipe.cend())
        result.recipe[spec.name] = *value;
      else if (const auto fallback = defaultRecipe.constFind(spec.name); fallback != defaultRecipe.cend())
        result.recipe[spec.name] = *fallback;
      else
        result.recipe[spec.name] = spec.defaultValue;
    }
  } else {
    // With no contract the groups can't be told apart, so the scope's groups are ignored; target
    // values the source doesn't hold remain.
    for (auto entry = source.recipe.cbegin(); entry != source.recipe.cend(); ++entry)
      result.recipe[entry.key()] = entry.value();
  }
  if (scope.whiteBalance) {
    for (const QString &name : {QStringLiteral("temperature"), QStringLiteral("tint")})
      result.recipe[name] = source.recipe.value(name, defaultRecipe.value(name, 0));
    result.rawWhiteBalance = source.rawWhiteBalance;
  }
  if (scope.lensCorrection) {
    result.lensCorrection = source.lensCorrection;
    result.manualDistortion = source.manualDistortion;
  }
  if (scope.curves) result.curves = source.curves;
  if (scope.masks) {
    result.masks = source.masks;
    // The index pointed into the target's former masks and may not fit the list just taken over.
    result.selectedMaskIndex.reset();
  }
  if (scope.creativeLut) {
    result.lut = source.lut;
    result.lutName = source.lutName;
  }
  if (scope.dateStamp) result.stamp = source.stamp;
  result.selectedPreset = source.selectedPreset;
  return result;
}

bridge::EditDoc autoSyncMerged(const bridge::EditDoc &target, const bridge::EditDoc &source, const QSet<QString> &keys,
                               bool includeCurves, const bridge::Recipe &defaultRecipe) {
  bridge::EditDoc merged = target;
  for (const QString &key : keys) {
    const auto held = source.recipe.constFind(key);
    // A key the source doesn't hold is reset to its default and not left alone, so a value cleared
    // in the source is cleared in the target too.
    merged.recipe.insert(key, held != source.recipe.constEnd() ? *held : defaultRecipe.value(key, 0));
  }
  if (includeCurves) merged.curves = source.curves;
  return merged;
}

}  // namespace vornel::library
