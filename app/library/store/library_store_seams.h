#pragma once

#include "library/bookmark_access.h"
#include "library/cull_state_reading.h"
#include "library/file_system_monitor.h"
#include "library/folder_model.h"
#include "library/security_scoped_bookmarks.h"
#include "library/store/backup_settling.h"
#include "library/store/cull_writer.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace vornel::library {

class FileRevealing;
class LibraryDialogs;
class PhotoOpenPanel;
class ScreenProfileSource;
class ThumbnailProvider;

// What the application hands the library store beside the engine, the
// account client and the settings; tests put their own stand-ins here.
struct LibraryStoreSeams {
  std::shared_ptr<FileRevealing> fileRevealer;
  std::shared_ptr<PhotoOpenPanel> openPanel;
  // Without one the display offers no profile.
  std::shared_ptr<ScreenProfileSource> screen;
  // The process-wide provider when none.
  ThumbnailProvider *thumbnails = nullptr;
  // The stores' default folders when none.
  std::optional<QString> recipeDirectory;
  std::optional<QString> presetDirectory;
  // The folder model's monitor and disk work; the real ones when empty.
  FolderModel::Setup folderSetup;
  // How the recent items reach their entries; by file permissions when none.
  SecurityScopedBookmarks::Policy recentItemsPolicy = SecurityScopedBookmarks::Policy::allowPlainFallback;
  std::unique_ptr<BookmarkAccess> recentItemsAccess;
  // How ratings and flags reach a photo's XMP; the XMP writer when empty.
  CullWriter::Write cullWrite;
  // Whether a rewrite in place of the file that holds a photo's marks was
  // cut short, before they are read; the writer's own check when empty.
  CutShortCheck cutShortRewriteOf;
  // Without dialogs every question is answered with Cancel.
  std::shared_ptr<LibraryDialogs> dialogs;
  // The time backups are named after; the system clock when none.
  std::function<QDateTime()> clock;
  // Hears of every photo a settling put right (the writer's one listener);
  // nothing is heard when empty.
  BackupSettling::Listen listenForPhotosPutRight;
  // Puts right what earlier runs left half rewritten; nothing to put right
  // when empty.
  BackupSettling::Settle settleBackupsLeft;
};

}  // namespace vornel::library
