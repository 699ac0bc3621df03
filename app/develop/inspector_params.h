#pragma once

#include "document/recipe.h"
#include "bridge/recipe_contract.h"

#include <QList>
#include <QSet>
#include <QString>

#include <array>
#include <optional>

namespace vornel::develop {

// Which contract parameters each inspector section lists, and in which
// order. The contract is the engine's; nothing here hard-codes a range.

// Left out of every group's list: the white-balance controls edit them.
const QSet<QString> &filteredInspectorKeys();

// The specs of one display group, in contract order, without the
// white-balance keys. Group names are case-sensitive.
QList<bridge::ParamSpec> inspectorParams(const bridge::RecipeContract &contract, const QString &group);

// The parameters whose contract group is exactly that group (the tone
// curve's sliders), in contract order, with no override or filter.
QList<bridge::ParamSpec> contractGroupParams(const bridge::RecipeContract &contract, const QString &group);

// The Color section's sliders: the group minus "monochrome" (the switch
// stands for it), and minus the colour sliders while black and white.
QList<bridge::ParamSpec> colorSectionParams(const bridge::RecipeContract &contract, const bridge::Recipe &recipe);

// One row of the Effects section.
struct EffectRow {
  bridge::ParamSpec spec{};
  bool indented = false;  // the secondary vignette and grain rows

  bool operator==(const EffectRow &) const = default;
};

// The Effects rows in their fixed order (unknown keys last, by code point);
// with a film stock, grain first.
QList<EffectRow> effectRows(const bridge::RecipeContract &contract, bool filmStock);
inline constexpr double effectSubRowIndent = 12;

// The property the colour mix edits.
enum class ColorMixDim { Hue, Sat, Lum };
inline constexpr std::array<ColorMixDim, 3> allColorMixDims{ColorMixDim::Hue, ColorMixDim::Sat, ColorMixDim::Lum};
QString rawValue(ColorMixDim dim);  // "Hue", "Sat", "Lum": also the key's suffix

// One band of the colour mix, when the contract has its key.
struct ColorMixRow {
  QString bandLabel{};  // "Red" … "Magenta"
  bridge::ParamSpec spec{};

  bool operator==(const ColorMixRow &) const = default;
};

// The eight bands in their fixed order, each only when the contract holds
// its key for `dim`.
QList<ColorMixRow> colorMixRows(const bridge::RecipeContract &contract, ColorMixDim dim);

}  // namespace vornel::develop
