#pragma once

#include <QString>
#include <QVariant>

#include <optional>
#include <span>

namespace vornel::shell {

// Every settings key of the application. A subsystem that needs a new key
// adds its constant here and its row to the table in app_storage_keys.cpp.
namespace AppStorageKeys {
inline const QString defaultExportFormat = QStringLiteral("vornel.export.format");
inline const QString defaultExportQuality = QStringLiteral("vornel.export.quality");
inline const QString defaultExportLongEdge = QStringLiteral("vornel.export.longEdge");
inline const QString exportSuffix = QStringLiteral("vornel.export.suffix");
inline const QString exportCollision = QStringLiteral("vornel.export.collision");
inline const QString exportIncludeMetadata = QStringLiteral("vornel.export.includeMetadata");
inline const QString exportIncludeLocation = QStringLiteral("vornel.export.includeLocation");
inline const QString exportColorSpace = QStringLiteral("vornel.export.colorSpace");
inline const QString exportPresets = QStringLiteral("vornel.export.presets");
// An unreadable presets value, kept aside before a save or delete writes the
// current list over it.
inline const QString exportPresetsUnreadable = QStringLiteral("vornel.export.presets.unreadable");
inline const QString exportLastPreset = QStringLiteral("vornel.export.lastPreset");
inline const QString showEXIFChips = QStringLiteral("vornel.library.showEXIF");
inline const QString showSharpnessBadge = QStringLiteral("vornel.library.showSharpness");
inline const QString defaultThumbnailSize = QStringLiteral("vornel.library.thumbSize");
inline const QString lensShiftAcknowledged = QStringLiteral("vornel.lens.shiftAcknowledged");
inline const QString aiRemaining = QStringLiteral("vornel.ai.remaining");
inline const QString aiLimit = QStringLiteral("vornel.ai.limit");
// True while AI requests go to this computer's service and it has no AI
// server to forward them to: no generations are offered then.
inline const QString aiNotSetUp = QStringLiteral("vornel.ai.notSetUp");
inline const QString syncScope = QStringLiteral("vornel.syncScope");
inline const QString inspectorWidth = QStringLiteral("vornel.develop.inspectorWidth");
inline const QString inspectorGeometryVersion = QStringLiteral("vornel.develop.inspectorGeometryVersion");
inline const QString inspectorPresentation = QStringLiteral("vornel.develop.inspectorPresentation");
inline const QString filmstripHeight = QStringLiteral("vornel.develop.filmstripHeight");
inline const QString filmstripShown = QStringLiteral("vornel.develop.filmstripShown");
inline const QString developSidebarOpen = QStringLiteral("vornel.develop.sidebarOpen");
inline const QString proofMode = QStringLiteral("vornel.develop.proofMode");
inline const QString canvasSurround = QStringLiteral("vornel.develop.canvasSurround");
inline const QString presetBrowseLayout = QStringLiteral("vornel.presets.browseLayout");
inline const QString launchCount = QStringLiteral("vornel.launchCount");
inline const QString rejectedFormats = QStringLiteral("vornel.rejectedFormats");

// Keys of the folder bookmarks and the AI service, owned by their subsystems.
inline const QString libraryBookmarks = QStringLiteral("vornel.libraryBookmarks");
inline const QString recentItemBookmarks = QStringLiteral("vornel.recentItemBookmarks");
inline const QString aiLastServerConfirm = QStringLiteral("vornel.ai.lastServerConfirm");

// Accessibility preferences of the application itself.
inline const QString reduceMotion = QStringLiteral("vornel.accessibility.reduceMotion");
inline const QString reduceTransparency = QStringLiteral("vornel.accessibility.reduceTransparency");
inline const QString increaseContrast = QStringLiteral("vornel.accessibility.increaseContrast");

// Where the main window and the second display's window were last, as saved
// window geometry.
inline const QString windowFrameMain = QStringLiteral("vornel.window.frame.main");
inline const QString windowFrameSecondDisplay = QStringLiteral("vornel.window.frame.second-display");

// The folder each kind of file chooser was last left in, where the next one
// of its kind starts, also after a relaunch.
inline const QString photoToOpenFolder = QStringLiteral("vornel.fileChooser.photoToOpen");
inline const QString foldersToAddFolder = QStringLiteral("vornel.fileChooser.foldersToAdd");
inline const QString editsBackupFolder = QStringLiteral("vornel.fileChooser.editsBackup");
inline const QString exportDestinationFolder = QStringLiteral("vornel.fileChooser.exportDestination");
inline const QString creativeLutFolder = QStringLiteral("vornel.fileChooser.creativeLut");
inline const QString presetFileFolder = QStringLiteral("vornel.fileChooser.presetFile");

// The newest version a scheduled update check has told the user about.
inline const QString updateNotifiedVersion = QStringLiteral("vornel.update.notifiedVersion");

// Whether the collapsible section of that name is open; the name is taken
// unchanged, so the empty name gives the prefix alone.
QString sectionExpanded(const QString &sectionName);
inline const QString sectionExpandedPrefix = QStringLiteral("vornel.section.expanded.");
}  // namespace AppStorageKeys

// Defaults that more than one reader shares.
namespace AppStorageDefaults {
inline const QString exportFormat = QStringLiteral("jpeg");
inline constexpr double exportQuality = 92;
inline constexpr int exportLongEdge = 0;
inline constexpr bool showEXIFChips = true;
inline constexpr bool showSharpnessBadge = false;
inline constexpr double thumbnailSize = 160;
inline constexpr bool filmstripShown = false;
inline const QString inspectorPresentation = QStringLiteral("docked");
}  // namespace AppStorageDefaults

// What a key holds. Number keys accept any stored number; List keys hold
// lists of data.
enum class StorageType { Text, Truth, Integer, Number, Data, Dictionary, List, Date };

struct StorageKey {
  QString key;
  StorageType type;
  // Invalid when the reader has no default ("none").
  QVariant defaultValue;
};

// The one table of keys, in declaration order.
std::span<const StorageKey> storageKeyTable();
// The row of a key; section keys answer a truth row with no default.
std::optional<StorageKey> findStorageKey(const QString &key);

}  // namespace vornel::shell
