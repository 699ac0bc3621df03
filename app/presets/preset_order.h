#pragma once

#include "bridge/preset_info.h"

#include <QList>

#include <algorithm>

namespace vornel::presets {

// Built-in presets as every menu lists them: by name in plain code-point
// order (capitals before small letters), equal names as they came.
inline QList<bridge::PresetInfo> sortedByName(QList<bridge::PresetInfo> presets) {
  std::stable_sort(presets.begin(), presets.end(),
                   [](const bridge::PresetInfo &a, const bridge::PresetInfo &b) { return a.name < b.name; });
  return presets;
}

}  // namespace vornel::presets
