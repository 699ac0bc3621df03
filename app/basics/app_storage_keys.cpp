/*
 * Holds the table that pairs settings keys with a type and a default, and looks up rows in it.
 * Listed keys are matched exactly; section keys, whose names are open-ended, are recognised by
 * their prefix and get a row made on the spot. The typed readers of AppDefaults take their
 * fallbacks from here, so a default changed in the table changes what they return for unset keys.
 */
#include "basics/app_storage_keys.h"

#include <QDateTime>
#include <QVariantList>
#include <QVariantMap>

#include <vector>

namespace vornel::shell {

QString AppStorageKeys::sectionExpanded(const QString &sectionName) { return sectionExpandedPrefix + sectionName; }

std::span<const StorageKey> storageKeyTable() {
  using namespace AppStorageKeys;
  using T = StorageType;
  // Built on the first call and kept for the whole run, so spans over it stay valid. A default of
  // {} is an invalid QVariant, meaning none, whereas QVariantMap{} and QVariantList{} are valid
  // empty values.
  static const std::vector<StorageKey> table{
      {defaultExportFormat, T::Text, AppStorageDefaults::exportFormat},
      {defaultExportQuality, T::Number, AppStorageDefaults::exportQuality},
      {defaultExportLongEdge, T::Integer, AppStorageDefaults::exportLongEdge},
      {exportSuffix, T::Text, {}},
      {exportCollision, T::Text, {}},
      {exportIncludeMetadata, T::Truth, {}},
      {exportIncludeLocation, T::Truth, {}},
      {exportColorSpace, T::Text, {}},
      {exportPresets, T::Data, {}},
      {exportPresetsUnreadable, T::Data, {}},
      {exportLastPreset, T::Text, {}},
      {showEXIFChips, T::Truth, AppStorageDefaults::showEXIFChips},
      {showSharpnessBadge, T::Truth, AppStorageDefaults::showSharpnessBadge},
      {defaultThumbnailSize, T::Number, AppStorageDefaults::thumbnailSize},
      {lensShiftAcknowledged, T::Truth, false},
      {aiRemaining, T::Integer, -1},
      {aiLimit, T::Integer, 0},
      {aiNotSetUp, T::Truth, false},
      {syncScope, T::Data, {}},
      {inspectorWidth, T::Number, 208.0},
      {inspectorGeometryVersion, T::Integer, 0},
      {inspectorPresentation, T::Text, AppStorageDefaults::inspectorPresentation},
      {filmstripHeight, T::Number, 64.0},
      {filmstripShown, T::Truth, AppStorageDefaults::filmstripShown},
      {developSidebarOpen, T::Truth, false},
      {proofMode, T::Text, QStringLiteral("off")},
      {canvasSurround, T::Text, QStringLiteral("dim")},
      {presetBrowseLayout, T::Text, QStringLiteral("grid")},
      {launchCount, T::Integer, 0},
      {rejectedFormats, T::Dictionary, QVariantMap{}},
      {libraryBookmarks, T::List, QVariantList{}},
      {recentItemBookmarks, T::List, QVariantList{}},
      {aiLastServerConfirm, T::Date, {}},
      {reduceMotion, T::Truth, false},
      {reduceTransparency, T::Truth, false},
      {increaseContrast, T::Truth, false},
      {windowFrameMain, T::Data, {}},
      {windowFrameSecondDisplay, T::Data, {}},
      {photoToOpenFolder, T::Text, {}},
      {foldersToAddFolder, T::Text, {}},
      {editsBackupFolder, T::Text, {}},
      {exportDestinationFolder, T::Text, {}},
      {creativeLutFolder, T::Text, {}},
      {presetFileFolder, T::Text, {}},
      {updateNotifiedVersion, T::Text, {}},
  };
  return table;
}

std::optional<StorageKey> findStorageKey(const QString &key) {
  for (const StorageKey &row : storageKeyTable()) {
    // Returns a copy, so the caller may keep the row.
    if (row.key == key) return row;
  }
  // For example, "vornel.section.expanded.Light" has no row above but gets a Truth row here. Its
  // default stays invalid because the caller of sectionExpanded() supplies the fallback.
  if (key.startsWith(AppStorageKeys::sectionExpandedPrefix)) return StorageKey{key, StorageType::Truth, {}};
  return std::nullopt;
}

}  // namespace vornel::shell
