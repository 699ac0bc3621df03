#pragma once

#include "document/curves.h"
#include "document/json_fwd.h"
#include "document/recipe.h"

#include <QSet>
#include <QString>

namespace vornel::bridge {

// A preset as the engine lists it (user presets get an empty swatch and no stamp).
struct PresetInfo {
  QString name{};    // also the identity
  QString swatch{};  // a gradient text such as "linear-gradient(135deg, #14698a, #e27561)"
  bool withStamp = false;
  Recipe global{};  // the recipe values the preset sets
  CurvesM curves{};

  const QString &id() const { return name; }

  bool operator==(const PresetInfo &) const = default;
};

void to_json(Json &out, const PresetInfo &preset);
void from_json(const Json &in, PresetInfo &preset);

// The recipe keys of the photo's white balance: "temperature" and "tint".
const QSet<QString> &whiteBalanceReferenceKeys();

// The recipe with every value of the patch laid over it.
Recipe applyingPresetPatch(const Recipe &recipe, const Recipe &patch);
// The recipe returned to the defaults, except its white balance, so that
// taking a preset off keeps the photo's balance.
Recipe resettingPresetOwnedKeys(const Recipe &recipe, const Recipe &defaults);

}  // namespace vornel::bridge
