/*
 * Builds the inspector's row lists by filtering and ordering the engine's parameter contract.
 * colorSectionParams and effectRows both start from inspectorParams, so its white-balance filter
 * holds for them too, while contractGroupParams and colorMixRows read the contract directly. The
 * lists hold copies of the specs and are made anew on every call; what persists is a few constant
 * tables of keys.
 */
#include "develop/inspector_params.h"

#include "session/edit_session.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace vornel::develop {

namespace {

const QStringList &effectsOrder() {
  static const QStringList order{"texture",         "clarity",           "dehaze",    "vignette",  "vignetteMidpoint",
                                 "vignetteFeather", "vignetteRoundness", "grain",     "grainSize", "halation",
                                 "pushPull",        "chromaNoise",       "aberration"};
  return order;
}

const QSet<QString> &effectSubRows() {
  // Affects indentation, not order: effectsOrder has to place these rows under their parent row.
  static const QSet<QString> keys{"vignetteMidpoint", "vignetteFeather", "vignetteRoundness", "grainSize"};
  return keys;
}

const QSet<QString> &stockFirst() {
  static const QSet<QString> keys{"grain", "grainSize"};
  return keys;
}

struct Band {
  const char *label;
  const char *prefix;
};

// Array order is display order. The prefix is half of a contract key, so it must match the
// contract's spelling exactly.
constexpr std::array<Band, 8> bands{{{"Red", "hslRed"},
                                     {"Orange", "hslOrange"},
                                     {"Yellow", "hslYellow"},
                                     {"Green", "hslGreen"},
                                     {"Aqua", "hslAqua"},
                                     {"Blue", "hslBlue"},
                                     {"Purple", "hslPurple"},
                                     {"Magenta", "hslMagenta"}}};

const bridge::ParamSpec *specNamed(const bridge::RecipeContract &contract, const QString &name) {
  // The result points into contract.parameters and stays valid while that list lives unchanged.
  // With duplicate names the first one wins.
  for (const bridge::ParamSpec &spec : contract.parameters) {
    if (spec.name == name) return &spec;
  }
  return nullptr;
}

}  // namespace

const QSet<QString> &filteredInspectorKeys() { return session::EditSession::whiteBalanceKeys(); }

QList<bridge::ParamSpec> inspectorParams(const bridge::RecipeContract &contract, const QString &group) {
  QList<bridge::ParamSpec> specs;
  for (const bridge::ParamSpec &spec : contract.parameters) {
    // Compares the display group, which the session derives from name and contract group, so a
    // spec may be listed under another group than its contract one.
    if (session::EditSession::displayGroup(spec.name, spec.group) == group &&
        !filteredInspectorKeys().contains(spec.name)) {
      specs.append(spec);
    }
  }
  return specs;
}

QList<bridge::ParamSpec> contractGroupParams(const bridge::RecipeContract &contract, const QString &group) {
  QList<bridge::ParamSpec> specs;
  for (const bridge::ParamSpec &spec : contract.parameters) {
    if (spec.group == group) specs.append(spec);
  }
  return specs;
}

QList<bridge::ParamSpec> colorSectionParams(const bridge::RecipeContract &contract, const bridge::Recipe &recipe) {
  QSet<QString> hidden{QStringLiteral("monochrome")};
  if (session::EditSession::isMonochrome(recipe)) hidden += QSet<QString>{"saturation", "vibrance", "hue"};
  QList<bridge::ParamSpec> specs = inspectorParams(contract, QStringLiteral("Color"));
  specs.removeIf([&hidden](const bridge::ParamSpec &spec) { return hidden.contains(spec.name); });
  return specs;
}

QList<EffectRow> effectRows(const bridge::RecipeContract &contract, bool filmStock) {
  QList<bridge::ParamSpec> specs = inspectorParams(contract, QStringLiteral("Effects"));
  const auto rank = [](const QString &key) {
    const qsizetype index = effectsOrder().indexOf(key);
    // A missing key would rank -1 and sort first; INT_MAX sends it behind the listed ones, where
    // the name breaks the tie.
    return index < 0 ? qsizetype(INT_MAX) : index;
  };
  std::stable_sort(specs.begin(), specs.end(), [&rank](const bridge::ParamSpec &a, const bridge::ParamSpec &b) {
    const qsizetype ra = rank(a.name), rb = rank(b.name);
    if (ra != rb) return ra < rb;
    return a.name < b.name;  // QString orders by UTF-16 code units
  });
  if (filmStock) {
    // Runs after the sort and must be stable: texture, grain, grainSize, halation becomes grain,
    // grainSize, texture, halation.
    std::stable_partition(specs.begin(), specs.end(),
                          [](const bridge::ParamSpec &spec) { return stockFirst().contains(spec.name); });
  }
  QList<EffectRow> rows;
  for (const bridge::ParamSpec &spec : specs) rows.append({spec, effectSubRows().contains(spec.name)});
  return rows;
}

QString rawValue(ColorMixDim dim) {
  switch (dim) {
    case ColorMixDim::Hue: return QStringLiteral("Hue");
    case ColorMixDim::Sat: return QStringLiteral("Sat");
    case ColorMixDim::Lum: return QStringLiteral("Lum");
  }
  // Reached for a value outside the three enumerators; the empty suffix then leaves a bare band
  // prefix as the key.
  return {};
}

QList<ColorMixRow> colorMixRows(const bridge::RecipeContract &contract, ColorMixDim dim) {
  QList<ColorMixRow> rows;
  for (const Band &band : bands) {
    // Red with Sat gives "hslRed" + "Sat" = "hslRedSat".
    const QString key = QLatin1StringView(band.prefix) + rawValue(dim);
    if (const bridge::ParamSpec *spec = specNamed(contract, key)) rows.append({QLatin1StringView(band.label), *spec});
  }
  return rows;
}

}  // namespace vornel::develop
