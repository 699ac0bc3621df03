/*
 * Turns the stored layout text into a layout, a segment and a help text, and words the outcome of
 * an import. The readers compare against storedText(), so the two spellings live in one place.
 */
#include "presets/drawer_rules.h"

namespace vornel::presets {

BrowseLayout browseLayout(const QString &stored) {
  return stored == storedText(BrowseLayout::Grid) ? BrowseLayout::Grid : BrowseLayout::List;
}

// Matching is exact: for "Grid" this selects no segment, while browseLayout() falls back to the
// list.
std::optional<BrowseLayout> selectedLayoutSegment(const QString &stored) {
  for (const BrowseLayout layout : {BrowseLayout::Grid, BrowseLayout::List})
    if (stored == storedText(layout)) return layout;
  return std::nullopt;
}

QString storedText(BrowseLayout layout) {
  return layout == BrowseLayout::Grid ? QStringLiteral("grid") : QStringLiteral("list");
}

QString layoutHelpTag(const QString &stored) {
  return browseLayout(stored) == BrowseLayout::Grid ? QStringLiteral("Thumbnail grid") : QStringLiteral("Compact list");
}

const bridge::PresetInfo &nonePreset() {
  // Built on the first call and kept until the program ends, so callers may hold the reference.
  static const bridge::PresetInfo none{.name = QStringLiteral("None"), .curves = bridge::CurvesM::identity};
  return none;
}

QString importedPresetsText(qsizetype added) {
  if (added == 0) return QStringLiteral("No new presets to import");
  return QStringLiteral("Imported %1 preset%2").arg(added).arg(added == 1 ? QString() : QStringLiteral("s"));
}

}  // namespace vornel::presets
