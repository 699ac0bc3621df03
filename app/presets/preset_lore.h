#pragma once

// One line that says what a preset's look is: a fixed line for each
// built-in preset, otherwise a line for the family its name suggests.
// Stateless; any thread.

#include <QHash>
#include <QString>

namespace vornel::presets::PresetLore {

// The built-in presets' lines by exact name.
const QHash<QString, QString> &provenance();
QString line(const QString &presetName);

}  // namespace vornel::presets::PresetLore
