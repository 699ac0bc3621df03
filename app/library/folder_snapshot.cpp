/*
 * Reads one folder from disk into a value that can be compared with an earlier one. The role
 * decides how much is read: root names are looked up one by one, and the folder is listed only
 * when its depth is 0 or more.
 */
#include "library/folder_snapshot.h"

#include "library/folder_item.h"
#include "library/folder_listing.h"
#include "photos/library_formats.h"

#include <QFile>

#include <sys/stat.h>

namespace vornel::library {

bool isWatchedFileExtension(const QString &lowerExt) {
  return LibraryFormats::all().contains(lowerExt) || lowerExt == QLatin1String("xmp") ||
         lowerExt == QLatin1String("acr");
}

std::optional<FolderSnapshot> FolderSnapshot::take(const QString &path, const WatchedFolderRole &role) {
  struct stat info {};
  const QByteArray encodedFolder = QFile::encodeName(path);
  if (::stat(encodedFolder.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;

  FolderSnapshot snapshot;
  for (const QString &root : role.rootNames) {
    const QByteArray rootPath = encodedFolder + '/' + QFile::encodeName(root);
    // lstat does not follow links, so a symbolic link bearing a root's name does not count as
    // present.
    if (::lstat(rootPath.constData(), &info) == 0 && S_ISDIR(info.st_mode)) snapshot.presentRoots.insert(root);
  }
  if (role.depth < 0) return snapshot;

  for (const ListedEntry &entry : listFolder(path)) {
    if (entry.kind == ListedEntry::Kind::directory) {
      if (role.depth < FolderItem::defaultMaxDepth) snapshot.subfolders.insert(entry.name);
    } else if (entry.kind == ListedEntry::Kind::file && isWatchedFileExtension(lowerExtension(entry.name))) {
      const QByteArray filePath = encodedFolder + '/' + QFile::encodeName(entry.name);
      FileStamp stamp;
      // If the file vanished after the listing, its name goes in with a zero stamp rather than
      // being dropped.
      if (::stat(filePath.constData(), &info) == 0)
        stamp = {static_cast<qint64>(info.st_size),
                 static_cast<qint64>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
      snapshot.files.insert(entry.name, stamp);
    }
  }
  return snapshot;
}

}  // namespace vornel::library
