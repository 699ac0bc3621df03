/*
 * Sorts dropped URLs into folders, a photo to open and files that cannot be opened. Folders become
 * library roots during the walk, while the first supported file and the first known unsupported
 * one are only remembered. Afterwards one outcome is chosen: opening the file wins over the folder
 * message, and a refusal is shown only when neither applies.
 */
#include "library/store/library_store.h"

#include "library/library_formats.h"
#include "shell/core/app_defaults.h"

#include <QFileInfo>

namespace vornel::library {

bool LibraryStore::handleDrop(const QList<QUrl> &urls) {
  std::optional<QUrl> fileToOpen;
  std::optional<QFileInfo> unsupported;
  int addedFolders = 0;
  for (const QUrl &url : urls) {
    // A URL that is not a local file gives no existing path and is skipped.
    const QFileInfo info(url.toLocalFile());
    if (!info.exists()) continue;
    if (info.isDir()) {
      if (folders_->addRoot(url)) ++addedFolders;
      continue;
    }
    const QString ext = info.suffix();
    if (!fileToOpen && LibraryFormats::isSupported(ext)) {
      fileToOpen = url;
    } else if (!unsupported && !LibraryFormats::isSupported(ext) && LibraryFormats::unsupportedName(ext)) {
      unsupported = info;
    }
  }

  // Folders from the same drop stay added, but without a message of their own.
  if (fileToOpen) {
    openFile(*fileToOpen);
    return true;
  }
  if (addedFolders > 0) {
    setModule(shell::WorkspaceModule::Library);
    setStatus(addedFolders == 1 ? QStringLiteral("Added folder to library")
                                : QStringLiteral("Added %1 folders to library").arg(addedFolders),
              kit::ToastKind::Success);
    return true;
  }
  if (unsupported) refuseUnsupported(*unsupported);
  // False also covers a refused file and folders that addRoot() did not take.
  return false;
}

void LibraryStore::refuseUnsupported(const QFileInfo &file) {
  const QString key = file.suffix().toLower();
  if (!key.isEmpty()) {
    QVariantMap counts = defaults_.dictionary(shell::AppStorageKeys::rejectedFormats);
    // A missing count reads as 0, so the first refusal stores 1. The lower-case key makes "PSD"
    // and "psd" one entry.
    counts.insert(key, counts.value(key).toLongLong() + 1);
    defaults_.setValue(shell::AppStorageKeys::rejectedFormats, counts);
  }
  const QString name = LibraryFormats::unsupportedName(key).value_or(key.isEmpty() ? file.fileName() : key.toUpper());
  setStatus(name + (LibraryFormats::isUnsupportedRaw(key)
                        ? QStringLiteral(" isn't supported yet — Vornel reads DNG, Sony ARW, Canon CR3, and Nikon "
                                         "NEF RAW today.")
                        : QStringLiteral(" isn't supported — Vornel opens JPEG, PNG, WebP, and HEIC.")),
            kit::ToastKind::Failure);
}

}  // namespace vornel::library
