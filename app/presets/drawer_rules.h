#pragma once

// Small rules of the presets drawer that need no widget: the stored layout,
// the record that stands for no preset, and the import outcome texts.

#include "bridge/preset_info.h"

#include <QString>

#include <optional>

namespace vornel::presets {

enum class BrowseLayout { Grid, List };

// Only "grid" shows the grid; any other stored text shows the list.
BrowseLayout browseLayout(const QString &stored);
// The layout switch's selected segment: none for a text that is neither.
std::optional<BrowseLayout> selectedLayoutSegment(const QString &stored);
QString storedText(BrowseLayout layout);
QString layoutHelpTag(const QString &stored);

// The "Original" entry's preset: "None", no values, identity curves.
const bridge::PresetInfo &nonePreset();

// "Imported 1 preset", "Imported 3 presets", "No new presets to import".
QString importedPresetsText(qsizetype added);

}  // namespace vornel::presets
