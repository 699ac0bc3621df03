#pragma once

// The selection bar's "Apply Preset" menu: the user's presets under "My
// Presets" (only when there are any), then the built-in ones by name.

#include "bridge/preset_info.h"
#include "presets/preset_asset.h"

#include <QList>

#include <functional>

class QMenu;

namespace vornel::library {

// Refills `menu`; choosing an item hands its preset to `apply`.
void fillApplyPresetMenu(QMenu &menu, const QList<presets::PresetAsset> &userPresets,
                         const QList<bridge::PresetInfo> &builtIns,
                         const std::function<void(const bridge::PresetInfo &)> &apply);

}  // namespace vornel::library
