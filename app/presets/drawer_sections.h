#pragma once

// What the presets drawer lists for a search: the user's presets grouped
// into favourites, folders and unfiled ones, then the built-in presets by
// family, each group in name order.

#include "bridge/preset_info.h"
#include "kit/badges.h"
#include "presets/preset_asset.h"

#include <QList>
#include <QString>

#include <optional>

namespace vornel::presets {

struct DrawerSection {
  enum class Kind { Favourites, Folder, Unfiled, BuiltIn };

  Kind kind = Kind::Unfiled;
  QString title{};
  // Its fold is stored under "vornel.section.expanded." followed by this.
  QString storageKey{};
  QList<PresetAsset> assets{};          // user sections
  QList<bridge::PresetInfo> presets{};  // built-in sections
  std::optional<kit::PresetCategory> category{};

  bool operator==(const DrawerSection &) const = default;
};

// Case-insensitive containment of the text as typed; an empty search
// matches every name.
bool presetNameMatches(const QString &name, const QString &search);
// Plain text order: code points of the composed forms, a prefix first;
// neither case-insensitive nor locale-aware.
bool presetNameLess(const QString &a, const QString &b);

QList<DrawerSection> drawerSections(const QList<PresetAsset> &assets, const QList<bridge::PresetInfo> &builtIns,
                                    const QString &search);

}  // namespace vornel::presets
