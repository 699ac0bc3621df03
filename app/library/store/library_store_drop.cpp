#include "library/store/library_store.h"

#include "library/library_formats.h"
#include "shell/core/app_defaults.h"

#include <QFileInfo>

namespace vornel::library {

bool LibraryStore::handleDrop(const QList<QUrl> &urls) {
  std::optional<QUrl> fileToOpen;
  std::optional<QString> unsupportedExt;
  int addedFolders = 0;
  for (const QUrl &url : urls) {
    const QFileInfo info(url.toLocalFile());
    if (!info.exists()) continue;
    if (info.isDir()) {
      if (folders_->addRoot(url)) ++addedFolders;
      continue;
    }
    const QString ext = info.suffix();
    if (!fileToOpen && LibraryFormats::isSupported(ext)) {
      fileToOpen = url;
    } else if (!unsupportedExt && !LibraryFormats::isSupported(ext) && LibraryFormats::unsupportedName(ext)) {
      unsupportedExt = ext.toLower();
    }
  }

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
  if (unsupportedExt) {
    QVariantMap counts = defaults_.dictionary(shell::AppStorageKeys::rejectedFormats);
    counts.insert(*unsupportedExt, counts.value(*unsupportedExt).toLongLong() + 1);
    defaults_.setValue(shell::AppStorageKeys::rejectedFormats, counts);
    const QString name = *LibraryFormats::unsupportedName(*unsupportedExt);
    setStatus(name + (LibraryFormats::isUnsupportedRaw(*unsupportedExt)
                          ? QStringLiteral(" isn't supported yet — Vornel reads DNG, Sony ARW, Canon CR3, and Nikon "
                                           "NEF RAW today.")
                          : QStringLiteral(" isn't supported — Vornel opens JPEG, PNG, WebP, and HEIC.")),
              kit::ToastKind::Failure);
  }
  return false;
}

}  // namespace vornel::library
