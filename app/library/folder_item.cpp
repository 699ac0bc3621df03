/*
 * Builds a folder tree by walking the disk depth first, and hashes such trees. `build` checks the
 * starting folder and hands it to `buildNode`, which lists a folder once, sorts its entries into
 * photo files and subfolders, and calls itself for the subfolders while the depth allows.
 */
#include "library/folder_item.h"

#include "library/folder_listing.h"
#include "photos/library_formats.h"
#include "photos/library_photo.h"
#include "library/name_order.h"

#include <QDir>
#include <QFileInfo>

namespace vornel::library {

namespace {

FolderItem buildNode(const QString &path, int depth, int maxDepth) {
  const QDir dir(path);
  QList<QUrl> photoFiles;
  QList<QString> subfolders;
  for (const ListedEntry &entry : listFolder(path)) {
    switch (entry.kind) {
      case ListedEntry::Kind::directory: subfolders.append(entry.name); break;
      // Passing over linked folders also keeps the walk from looping through a link back to a
      // parent.
      case ListedEntry::Kind::linkToDirectory:
      case ListedEntry::Kind::special: break;
      case ListedEntry::Kind::file:
        if (LibraryFormats::all().contains(lowerExtension(entry.name)))
          photoFiles.append(QUrl::fromLocalFile(dir.filePath(entry.name)));
        break;
    }
  }

  QList<FolderItem> children;
  // The folder below the limit is still listed, for its own count.
  if (depth < maxDepth) {
    for (const QString &name : subfolders) children.append(buildNode(dir.filePath(name), depth + 1, maxDepth));
    sortByLocalizedName(children, [](const FolderItem &child) { return child.name; });
  }

  // The path "/" has no last component, so the path itself becomes the name.
  const QString name = QFileInfo(path).fileName();
  return FolderItem{path, QUrl::fromLocalFile(path), name.isEmpty() ? path : name, std::move(children),
                    LibraryPhoto::displayCount(photoFiles)};
}

}  // namespace

std::optional<FolderItem> FolderItem::build(const QUrl &location, int maxDepth) {
  const QString path = standardPath(location.toLocalFile());
  // isDir follows links, so a starting path that is itself a link to a folder is accepted.
  if (!QFileInfo(path).isDir()) return std::nullopt;
  return buildNode(path, 0, maxDepth);
}

size_t qHash(const FolderItem &item, size_t seed) {
  seed = qHashMulti(seed, item.id, item.url, item.name, item.children.size());
  // Recurses, so a photo count deep in the tree feeds the root's hash.
  for (const FolderItem &child : item.children) seed = qHashMulti(seed, qHash(child));
  return qHashMulti(seed, item.photoCount);
}

}  // namespace vornel::library
