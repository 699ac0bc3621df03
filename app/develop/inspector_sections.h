#pragma once

// The Develop inspector's section list for the open photo: which sections
// show, in which order, under which title, storage key and scroll id, open
// by default or not, marked as edited or not, and what their reset does.
// Re-read after every change; the panel rebuilds its widgets only when the
// shape changes.

#include "bridge/recipe_contract.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vornel::session {
class EditSession;
}

namespace vornel::develop {

// What a section holds; each kind has one body.
enum class InspectorSectionKind {
  Scope,
  Light,
  Color,
  Effects,
  Detail,
  Optics,
  CreativeLut,
  DateStamp,
  ToneCurve,
  ColorMix,
  Grading,
  Calibration,
};

struct InspectorSection {
  InspectorSectionKind kind = InspectorSectionKind::Scope;
  QString title{};
  // Its expansion is stored under this key (nested: the title).
  QString storageKey{};
  bool initiallyExpanded = false;
  bool touched = false;
  QString id{};  // the scroll target, "grp-…"
  // The contract group a reset resets; none: no reset.
  std::optional<QString> resetGroup{};
  QList<InspectorSection> nested{};

  bool operator==(const InspectorSection &other) const;
};

// A film preset is active: an active preset target and a film name.
bool isFilmStockActive(bool hasActivePresetTarget, const QString &selectedPreset);
bool isFilmStockActive(const session::EditSession &session);

// What the list is made from, read from the session at one moment.
struct InspectorSectionFacts {
  // Whether a contract group has edits.
  std::function<bool(const QString &group)> groupIsDirty{};
  bool whiteBalanceIsDirty = false;
  bool filmStockActive = false;
  QString selectedPreset{};
  bool curvesAreIdentity = true;
  bool isRaw = false;
  bool lensCorrection = false;
  double manualDistortion = 0;
};
InspectorSectionFacts inspectorSectionFacts(const session::EditSession &session,
                                            const bridge::RecipeContract &contract);

// The sections for those facts and a contract, top to bottom.
QList<InspectorSection> inspectorSections(const InspectorSectionFacts &facts, const bridge::RecipeContract &contract);

// The same list reduced to what needs new widgets when it changes: kinds,
// titles, keys and defaults, nested included; markers are left out.
QList<InspectorSection> sectionShape(QList<InspectorSection> sections);

// Resets what a section's reset stands for: its group and, for Color, the
// white balance too.
void resetSection(session::EditSession &session, const InspectorSection &section);

// The symbol of a section name; empty when the table has none.
QString sectionSymbol(const QString &name);

}  // namespace vornel::develop
