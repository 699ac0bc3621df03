/*
 * Builds the drawer's sections from the user's presets, the built-in ones and the search text. One
 * pass over the assets filters by name and splits off favourites, unfiled presets and the folder
 * names; a further pass for each folder then collects its members. The built-in families follow,
 * filtered by the same search.
 */
#include "presets/drawer_sections.h"

#include <QSet>

#include <algorithm>

namespace vornel::presets {

bool presetNameMatches(const QString &name, const QString &search) {
  return search.isEmpty() || name.contains(search, Qt::CaseInsensitive);
}

// Comparing code points rather than UTF-16 units keeps characters beyond U+FFFF after all others.
// "Zebra" comes before "apple", and an accented letter equals its base letter plus combining
// accent.
bool presetNameLess(const QString &a, const QString &b) {
  const QList<uint> left = a.normalized(QString::NormalizationForm_C).toUcs4();
  const QList<uint> right = b.normalized(QString::NormalizationForm_C).toUcs4();
  return std::lexicographical_compare(left.cbegin(), left.cend(), right.cbegin(), right.cend());
}

namespace {

template <class T>
QList<T> sortedByName(QList<T> items, QString (*nameOf)(const T &)) {
  // Composing each name once keeps a sort of hundreds of presets cheap.
  QList<std::pair<QList<uint>, T>> keyed;
  keyed.reserve(items.size());
  // The braces evaluate from left to right, so the name is read before the item is moved from.
  for (T &item : items) keyed.append({nameOf(item).normalized(QString::NormalizationForm_C).toUcs4(), std::move(item)});
  // Only the keys are compared, and presets of the same name keep their incoming order.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
  QList<T> out;
  out.reserve(keyed.size());
  for (auto &entry : keyed) out.append(std::move(entry.second));
  return out;
}

QString assetName(const PresetAsset &asset) { return asset.name; }
QString presetName(const bridge::PresetInfo &preset) { return preset.name; }

}  // namespace

QList<DrawerSection> drawerSections(const QList<PresetAsset> &assets, const QList<bridge::PresetInfo> &builtIns,
                                    const QString &search) {
  QList<DrawerSection> sections;
  QList<PresetAsset> favourites;
  QList<PresetAsset> unfiled;
  QList<QString> folders;
  QSet<QString> seenFolders;
  QList<PresetAsset> selected;
  for (const PresetAsset &asset : assets) {
    if (!presetNameMatches(asset.name, search)) continue;
    selected.append(asset);
    // The folder is noted before the favourite test, so a folder whose matching presets are all
    // favourites still gets a section, with no members.
    if (asset.folder && !seenFolders.contains(*asset.folder)) {
      seenFolders.insert(*asset.folder);
      folders.append(*asset.folder);
    }
    if (asset.isFavourite) {
      favourites.append(asset);
    } else if (!asset.folder) {
      unfiled.append(asset);
    }
  }
  if (!favourites.isEmpty()) {
    sections.append({.kind = DrawerSection::Kind::Favourites,
                     .title = QStringLiteral("Favourites"),
                     .storageKey = QStringLiteral("Favourite Presets"),
                     .assets = sortedByName(favourites, &assetName)});
  }
  std::stable_sort(folders.begin(), folders.end(), presetNameLess);
  for (const QString &folder : folders) {
    QList<PresetAsset> members;
    // An asset without a folder is unequal to every folder name and cannot land here.
    for (const PresetAsset &asset : selected)
      if (!asset.isFavourite && asset.folder == folder) members.append(asset);
    // The prefix keeps fold states apart: a folder named "My Presets" is stored as "Preset Folder
    // My Presets", not under the unfiled section's key.
    sections.append({.kind = DrawerSection::Kind::Folder,
                     .title = folder,
                     .storageKey = QStringLiteral("Preset Folder ") + folder,
                     .assets = sortedByName(members, &assetName)});
  }
  if (!unfiled.isEmpty()) {
    sections.append({.kind = DrawerSection::Kind::Unfiled,
                     .title = QStringLiteral("My Presets"),
                     .storageKey = QStringLiteral("My Presets"),
                     .assets = sortedByName(unfiled, &assetName)});
  }
  for (const kit::PresetCategory family :
       {kit::PresetCategory::Film, kit::PresetCategory::Digital, kit::PresetCategory::Bw}) {
    QList<bridge::PresetInfo> members;
    for (const bridge::PresetInfo &preset : builtIns) {
      if (kit::presetCategory(preset.name) == family && presetNameMatches(preset.name, search)) members.append(preset);
    }
    // A family with no match for the search is left out, heading included.
    if (members.isEmpty()) continue;
    sections.append({.kind = DrawerSection::Kind::BuiltIn,
                     .title = kit::badgeLabel(family),
                     .storageKey = QStringLiteral("Preset Category ") + kit::rawValue(family),
                     .presets = sortedByName(members, &presetName),
                     .category = family});
  }
  return sections;
}

}  // namespace vornel::presets
