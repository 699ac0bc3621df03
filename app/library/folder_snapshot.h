#pragma once

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

namespace vornel::library {

// How the monitor looks at one watched folder.
struct WatchedFolderRole {
  // Levels below its root (0 for the root itself), or -1 for a folder that is
  // watched only for the entries of the roots inside it.
  int depth = -1;
  // Names of watched roots that lie directly in this folder.
  QSet<QString> rootNames;

  friend bool operator==(const WatchedFolderRole &, const WatchedFolderRole &) = default;
};

// What of a folder matters to the library: the subfolders a folder tree can
// show, the roots in it, and each photo or sidecar file with its size and
// modification time. Two snapshots differ exactly when the library could
// show something new.
struct FolderSnapshot {
  struct FileStamp {
    qint64 size = 0;
    qint64 modifiedNs = 0;
    friend bool operator==(const FileStamp &, const FileStamp &) = default;
  };

  QSet<QString> subfolders;
  QSet<QString> presentRoots;
  QHash<QString, FileStamp> files;

  friend bool operator==(const FolderSnapshot &, const FolderSnapshot &) = default;

  bool holdsCountedFiles() const { return !files.isEmpty(); }

  // Nothing when the folder cannot be listed (gone, or no longer a folder).
  static std::optional<FolderSnapshot> take(const QString &path, const WatchedFolderRole &role);
};

// Photo files and the sidecars beside them, by lower-case extension.
bool isWatchedFileExtension(const QString &lowerExt);

}  // namespace vornel::library
