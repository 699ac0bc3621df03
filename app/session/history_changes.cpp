/*
 * Describes the difference between two edit documents as label, old text and new text.
 * historyChangeList first walks the recipe values of both documents, formatting them by the
 * contract's parameter where one matches, and then checks the other parts of the edit one after
 * another. The helpers above it supply the default for a missing value and the short texts.
 * EditSession::historyChanges applies it to a history step and the step before it.
 */
#include "session/history_changes.h"

#include "kit/param_format.h"
#include "session/edit_session.h"

#include <QLocale>

#include <cmath>

namespace vornel::session {

namespace {

// Differences up to this size are taken as rounding and give no line.
constexpr double changeThreshold = 1e-9;

// A missing key reads as its default, or 0 if it has none. An entry that merely spells out the
// default therefore doesn't show up as a change.
double valueOf(const bridge::Recipe &recipe, const bridge::Recipe &defaults, const QString &key) {
  const auto held = recipe.constFind(key);
  if (held != recipe.constEnd()) return *held;
  return defaults.value(key, 0);
}

QString onOff(bool on) { return on ? QStringLiteral("On") : QStringLiteral("Off"); }

QString cropText(const bridge::CropM &crop) {
  return crop.isIdentity() ? QStringLiteral("Original") : QStringLiteral("Adjusted");
}

// A document without a RAW balance is shown as the as-shot mode.
QString modeText(const std::optional<bridge::RawWhiteBalanceM> &value) {
  return bridge::rawWhiteBalanceModeText(value ? value->mode : bridge::RawWhiteBalanceMode::AsShot);
}

QString presetText(const QString &name) { return name.isEmpty() ? QStringLiteral("None") : name; }

QString lutText(const std::optional<QString> &name) { return name.value_or(QStringLiteral("None")); }

}  // namespace

QList<bridge::HistoryChange> historyChangeList(const bridge::EditDoc &before, const bridge::EditDoc &after,
                                               const bridge::Recipe &defaultRecipe,
                                               const std::optional<bridge::RecipeContract> &contract) {
  QList<bridge::HistoryChange> changes;
  // The keys of both sides, so that a value added or removed between the two is seen as well.
  QStringList keys = before.recipe.keys() + after.recipe.keys();
  keys.removeDuplicates();
  std::sort(keys.begin(), keys.end());
  const QLocale locale;
  for (const QString &key : keys) {
    const double from = valueOf(before.recipe, defaultRecipe, key);
    const double to = valueOf(after.recipe, defaultRecipe, key);
    // The negated test also skips a difference that is NaN.
    if (!(std::abs(from - to) > changeThreshold)) continue;
    // Stays null without a contract or for a key the contract doesn't know; the line then shows
    // the bare key and plain numbers.
    const bridge::ParamSpec *spec = nullptr;
    if (contract) {
      for (const bridge::ParamSpec &candidate : contract->parameters) {
        if (candidate.name == key) {
          spec = &candidate;
          break;
        }
      }
    }
    if (spec) {
      const kit::ParamFormat format = kit::ParamFormat::forSpec(*spec);
      changes.append({spec->label, format.string(from), format.string(to)});
    } else {
      changes.append({key, locale.toString(from), locale.toString(to)});
    }
  }

  if (before.selectedPreset != after.selectedPreset) {
    changes.append({QStringLiteral("Preset"), presetText(before.selectedPreset), presetText(after.selectedPreset)});
  }
  // Curves have no short text, so the line just says that they changed.
  if (before.curves != after.curves) {
    changes.append({QStringLiteral("Tone Curve"), QStringLiteral("Previous"), QStringLiteral("Changed")});
  }
  // Either the LUT or its name can cause the line, but the texts show the names alone.
  if (before.lut != after.lut || before.lutName != after.lutName) {
    changes.append({QStringLiteral("Creative LUT"), lutText(before.lutName), lutText(after.lutName)});
  }
  // The masks are compared whole but shown as counts: an edit inside one of two masks gives a line
  // reading 2 and 2.
  if (before.masks != after.masks) {
    changes.append(
        {QStringLiteral("Masks"), QString::number(before.masks.size()), QString::number(after.masks.size())});
  }
  if (before.spots != after.spots) {
    changes.append(
        {QStringLiteral("Repair spots"), QString::number(before.spots.size()), QString::number(after.spots.size())});
  }
  if (before.crop != after.crop) changes.append({QStringLiteral("Crop"), cropText(before.crop), cropText(after.crop)});
  if (before.lensCorrection != after.lensCorrection) {
    changes.append({QStringLiteral("Lens correction"), onOff(before.lensCorrection), onOff(after.lensCorrection)});
  }
  if (std::abs(before.manualDistortion - after.manualDistortion) > changeThreshold) {
    changes.append({QStringLiteral("Manual distortion"), locale.toString(before.manualDistortion),
                    locale.toString(after.manualDistortion)});
  }
  if (before.rawWhiteBalance != after.rawWhiteBalance) {
    changes.append(
        {QStringLiteral("White balance"), modeText(before.rawWhiteBalance), modeText(after.rawWhiteBalance)});
  }
  // The switch and the text are compared, while the line shows the switch: a new text on a stamp
  // that stays on reads On and On.
  if (before.stamp.on != after.stamp.on || before.stamp.text != after.stamp.text) {
    changes.append({QStringLiteral("Date stamp"), onOff(before.stamp.on), onOff(after.stamp.on)});
  }
  return changes;
}

// Lists what the step at the index changed against its predecessor. The first step has none, so
// index 0 gives an empty list, as does an index outside the history.
QList<bridge::HistoryChange> EditSession::historyChanges(int index) const {
  const QList<bridge::HistoryStep> &steps = history();
  if (index <= 0 || index >= steps.size()) return {};
  return historyChangeList(steps[index - 1].doc, steps[index].doc, defaultRecipe_, contract());
}

}  // namespace vornel::session
