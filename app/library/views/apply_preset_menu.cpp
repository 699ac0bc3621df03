#include "library/views/apply_preset_menu.h"

#include <QMenu>

#include <algorithm>

namespace vornel::library {

void fillApplyPresetMenu(QMenu &menu, const QList<presets::PresetAsset> &userPresets,
                         const QList<bridge::PresetInfo> &builtIns,
                         const std::function<void(const bridge::PresetInfo &)> &apply) {
  menu.clear();
  const auto add = [&](const bridge::PresetInfo &preset) {
    menu.addAction(preset.name, &menu, [apply, preset] { apply(preset); });
  };
  if (!userPresets.isEmpty()) {
    menu.addSection(QStringLiteral("My Presets"));
    for (const presets::PresetAsset &asset : userPresets) add(asset.asPresetInfo());
  }
  // Plain code-point order: capitals before small letters, as the names are.
  QList<bridge::PresetInfo> sorted = builtIns;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const bridge::PresetInfo &a, const bridge::PresetInfo &b) { return a.name < b.name; });
  for (const bridge::PresetInfo &preset : sorted) add(preset);
}

}  // namespace vornel::library
