#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace vornel::library {

// One folder of a library root's tree: its subfolders and the number of
// photos directly in it. An immutable value; a change on disk means building
// the tree again, and an unchanged folder builds an equal tree.
struct FolderItem {
  static constexpr int defaultMaxDepth = 10;

  // The cleaned absolute path, without a trailing slash; symbolic links in it
  // are not resolved.
  QString id;
  QUrl url;
  // The last path component.
  QString name;
  // Sorted by name, case-insensitively; empty at the depth limit.
  QList<FolderItem> children;
  qint64 photoCount = 0;

  bool hasPhotos() const { return photoCount > 0; }
  bool hasChildren() const { return !children.isEmpty(); }

  friend bool operator==(const FolderItem &, const FolderItem &) = default;

  // The tree below a folder, the folder at depth 0 and no children below
  // `maxDepth`; nothing when the location is missing or not a folder. Reads
  // the disk: call it off the GUI thread.
  static std::optional<FolderItem> build(const QUrl &location, int maxDepth = defaultMaxDepth);
};

size_t qHash(const FolderItem &item, size_t seed = 0);

}  // namespace vornel::library
