/*
 * Rebuilds the whole menu on each call, keeping the user's presets in the order given and sorting
 * the built-in ones.
 */
#include "library/views/apply_preset_menu.h"

#include "kit/views/menu_text.h"
#include "presets/preset_order.h"

#include <QMenu>

namespace vornel::library {

void fillApplyPresetMenu(QMenu &menu, const QList<presets::PresetAsset> &userPresets,
                         const QList<bridge::PresetInfo> &builtIns,
                         const std::function<void(const bridge::PresetInfo &)> &apply) {
  menu.clear();
  const auto add = [&](const bridge::PresetInfo &preset) {
    // The item holds its own copies of the callback and the preset, since it is chosen after this
    // call has returned.
    menu.addAction(kit::menuItemText(preset.name), &menu, [apply, preset] { apply(preset); });
  };
  if (!userPresets.isEmpty()) {
    menu.addSection(QStringLiteral("My Presets"));
    for (const presets::PresetAsset &asset : userPresets) add(asset.asPresetInfo());
  }
  for (const bridge::PresetInfo &preset : presets::sortedByName(builtIns)) add(preset);
}

}  // namespace vornel::library
