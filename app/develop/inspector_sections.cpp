/*
 * Derives the inspector's section list from a small set of facts and carries out a section's
 * reset. inspectorSectionFacts reads the session, inspectorSections turns the facts and the
 * contract into an ordered tree, and sectionShape strips the edit markers so two lists can be
 * compared for layout. resetSection then acts on the group name stored in a section. The list
 * building itself touches no session except through the groupIsDirty callback.
 */
#include "develop/inspector_sections.h"

#include <QHash>
#include <cmath>

#include "develop/inspector_params.h"
#include "kit/badges.h"
#include "session/edit_session.h"

namespace vornel::develop {

using Kind = InspectorSectionKind;

namespace {

// Built from the group, not the title, so "Tone Curve" gets the id "grp-Curve".
QString idOf(const QString &group) { return QStringLiteral("grp-") + group; }

InspectorSection groupSection(Kind kind, const QString &group, bool expanded, bool touched) {
  return {kind, group, group, expanded, touched, idOf(group), group, {}};
}

// The title doubles as storage key, while the group drives id and reset. Nested sections start
// collapsed.
InspectorSection nestedSection(Kind kind, const QString &title, const QString &group, bool touched) {
  return {kind, title, title, false, touched, idOf(group), group, {}};
}

}  // namespace

bool InspectorSection::operator==(const InspectorSection &other) const {
  // Comparing the nested lists calls this operator again for their elements, so the whole tree is
  // compared. A field added to the struct must be added here too, or its changes go unnoticed.
  return kind == other.kind && title == other.title && storageKey == other.storageKey &&
         initiallyExpanded == other.initiallyExpanded && touched == other.touched && id == other.id &&
         resetGroup == other.resetGroup && nested == other.nested;
}

bool isFilmStockActive(bool hasActivePresetTarget, const QString &selectedPreset) {
  // The film name alone is not enough: without an active preset target the answer is false.
  return hasActivePresetTarget && kit::presetCategory(selectedPreset) == kit::PresetCategory::Film;
}

bool isFilmStockActive(const session::EditSession &session) {
  return isFilmStockActive(session.activePresetTarget().has_value(), session.doc().selectedPreset);
}

InspectorSectionFacts inspectorSectionFacts(const session::EditSession &session,
                                            const bridge::RecipeContract &contract) {
  const bridge::EditDoc &doc = session.doc();
  // The callback holds the session by reference and the contract by copy. The facts must not
  // outlive the session, though they may outlive the contract argument. Group edits are looked up
  // when the callback runs; the other fields are fixed here.
  return {[&session, contract](const QString &group) { return session.groupIsDirty(group, contract); },
          session.whiteBalanceIsDirty(),
          isFilmStockActive(session),
          doc.selectedPreset,
          doc.curves.isIdentity(),
          session.isRaw(),
          doc.lensCorrection,
          doc.manualDistortion};
}

QList<InspectorSection> inspectorSections(const InspectorSectionFacts &facts, const bridge::RecipeContract &contract) {
  // Facts without a callback count as unedited; calling an empty std::function would throw.
  const auto dirty = [&](const QString &group) { return facts.groupIsDirty && facts.groupIsDirty(group); };
  // Goes through inspectorParams, so a group whose specs are all filtered out counts as empty.
  const auto hasParams = [&](const QString &group) { return !inspectorParams(contract, group).isEmpty(); };
  const bool filmStock = facts.filmStockActive;
  // Shared by Light and its nested Tone Curve, so the two markers agree on the curve.
  const bool curveTouched = !facts.curvesAreIdentity || dirty(QStringLiteral("Curve"));

  const QString effects = QStringLiteral("Effects");
  // Built once and placed at one of two positions below: right after Scope and open with a film
  // stock, after Color and closed without one.
  InspectorSection effectsSection = groupSection(Kind::Effects, effects, filmStock, dirty(effects));
  // Only the title changes. Storage key, id and reset group stay "Effects", so the stored
  // expansion is shared by every film stock.
  if (filmStock) effectsSection.title = facts.selectedPreset;

  QList<InspectorSection> sections;
  sections.append({Kind::Scope,
                   QStringLiteral("Scope"),
                   QStringLiteral("Scope"),
                   false,
                   false,
                   idOf(QStringLiteral("Scope")),
                   std::nullopt,
                   {}});
  if (filmStock) sections.append(effectsSection);

  InspectorSection light =
      groupSection(Kind::Light, QStringLiteral("Light"), true, curveTouched || dirty(QStringLiteral("Light")));
  // Must come before the append to sections, which copies light; rows nested later would be lost.
  light.nested.append(
      nestedSection(Kind::ToneCurve, QStringLiteral("Tone Curve"), QStringLiteral("Curve"), curveTouched));
  sections.append(light);

  const QString colorMix = QStringLiteral("Color Mix");
  const QString grading = QStringLiteral("Grading");
  const QString calibration = QStringLiteral("Calibration");
  // Also collects the edits of the nested groups, so a collapsed Color section still shows that
  // something inside it was changed.
  InspectorSection color = groupSection(Kind::Color, QStringLiteral("Color"), true,
                                        dirty(QStringLiteral("Color")) || facts.whiteBalanceIsDirty || dirty(grading) ||
                                            dirty(colorMix) || dirty(calibration));
  if (hasParams(colorMix)) color.nested.append(nestedSection(Kind::ColorMix, colorMix, colorMix, dirty(colorMix)));
  if (hasParams(grading)) color.nested.append(nestedSection(Kind::Grading, grading, grading, dirty(grading)));
  if (hasParams(calibration))
    color.nested.append(nestedSection(Kind::Calibration, calibration, calibration, dirty(calibration)));
  sections.append(color);

  if (!filmStock) sections.append(effectsSection);
  const QString detail = QStringLiteral("Detail");
  if (hasParams(detail)) sections.append(groupSection(Kind::Detail, detail, false, dirty(detail)));
  if (facts.isRaw) {
    // The tolerance ignores rounding residue: 0.0000005 counts as no distortion, 0.01 or -0.01 as
    // an edit.
    const bool lensTouched = facts.lensCorrection || std::abs(facts.manualDistortion) > 1e-6;
    // The id uses "Lens" while title and storage key say "Optics", so scrolling here needs
    // "grp-Lens".
    sections.append({Kind::Optics,
                     QStringLiteral("Optics"),
                     QStringLiteral("Optics"),
                     false,
                     lensTouched,
                     idOf(QStringLiteral("Lens")),
                     std::nullopt,
                     {}});
  }
  for (const auto &[kind, title] : {std::pair{Kind::CreativeLut, QStringLiteral("Creative LUT")},
                                    std::pair{Kind::DateStamp, QStringLiteral("Date Stamp")}})
    sections.append({kind, title, title, false, false, idOf(title), std::nullopt, {}});
  return sections;
}

QList<InspectorSection> sectionShape(QList<InspectorSection> sections) {
  // Works on the by-value parameter, leaving the caller's list alone. Editing Light flips touched
  // and yields an equal shape; a raw photo adds Optics and yields a different one.
  for (InspectorSection &section : sections) {
    section.touched = false;
    section.nested = sectionShape(section.nested);
  }
  return sections;
}

void resetSection(session::EditSession &session, const InspectorSection &section) {
  // Sections built without a group, such as Scope and Optics, end here with nothing reset.
  if (!section.resetGroup) return;
  session.resetGroup(*section.resetGroup);
  // White balance has its own dirty flag and its own reset, so resetting the group is followed by
  // this call.
  if (section.kind == Kind::Color) session.resetWhiteBalance();
}

QString sectionSymbol(const QString &name) {
  static const QHash<QString, QString> symbols{
      {QStringLiteral("Scope"), QStringLiteral("chart.bar.fill")},
      {QStringLiteral("Light"), QStringLiteral("sun.max")},
      {QStringLiteral("Color"), QStringLiteral("paintpalette")},
      {QStringLiteral("Curve"), QStringLiteral("chart.xyaxis.line")},
      {QStringLiteral("Tone Curve"), QStringLiteral("chart.xyaxis.line")},
      {QStringLiteral("Color Mix"), QStringLiteral("swatchpalette")},
      {QStringLiteral("Grading"), QStringLiteral("circle.lefthalf.filled")},
      {QStringLiteral("Calibration"), QStringLiteral("scope")},
      {QStringLiteral("Effects"), QStringLiteral("camera.filters")},
      {QStringLiteral("Detail"), QStringLiteral("viewfinder")},
      {QStringLiteral("Lens"), QStringLiteral("camera.metering.matrix")},
      {QStringLiteral("Optics"), QStringLiteral("camera.metering.matrix")},
      {QStringLiteral("Creative LUT"), QStringLiteral("square.stack.3d.up")},
      {QStringLiteral("Date Stamp"), QStringLiteral("calendar")},
  };
  // Some symbols are listed under both group name and title, as with "Curve" and "Tone Curve". The
  // Effects title can be a preset name, so its storage key is what finds the symbol.
  return symbols.value(name);
}

}  // namespace vornel::develop
