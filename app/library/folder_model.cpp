#include "library/folder_model.h"

#include "library/add_folder_panel.h"
#include "library/file_system_monitor.h"
#include "library/folder_listing.h"
#include "kit/file_reading_pool.h"
#include "kit/future_result.h"
#include "library/security_scoped_bookmarks.h"

#include <QFileInfo>
#include <QThreadPool>
#include <QtConcurrent/qtconcurrenttask.h>

#include <algorithm>
#include <utility>

namespace vornel::library {

using kit::onResult;

namespace {

// The grid waits on a scan, while a tree build only refreshes the sidebar.
constexpr int treePriority = 0;
constexpr int scanPriority = 1;

FolderModel::DiskWork withDefaults(FolderModel::DiskWork work) {
  if (!work.buildTree) work.buildTree = [](const QUrl &url) { return FolderItem::build(url); };
  if (!work.photosInDirectory) work.photosInDirectory = [](const QUrl &url) { return LibraryPhoto::photos(url); };
  if (!work.photosInTrees)
    work.photosInTrees = [](const QList<FolderItem> &trees) { return LibraryPhoto::photos(trees); };
  return work;
}

template <typename Work>
auto runOnPool(int priority, Work work) {
  return QtConcurrent::task(std::move(work)).onThreadPool(*kit::fileReadingPool()).withPriority(priority).spawn();
}

}  // namespace

FolderModel::FolderModel(std::unique_ptr<SecurityScopedBookmarks> bookmarks, Setup setup, QObject *parent)
    : QObject(parent),
      bookmarks_(std::move(bookmarks)),
      monitor_(setup.monitor ? std::move(setup.monitor) : std::make_unique<FileSystemMonitor>()),
      work_(withDefaults(std::move(setup.work))) {
  // The monitor is owned here and stopped before the model goes, so its
  // callbacks never outlive the model.
  monitor_->onChange = [this](const QSet<QString> &changed) { handleFileSystemChange(changed); };
  monitor_->onVolumesChanged = [this] { rebuildTrees(); };
  rootURLs_ = bookmarks_->resolveRoots();
  rebuildTrees();
}

FolderModel::~FolderModel() {
  monitor_->stop();
  bookmarks_->releaseAll();
}

std::optional<FolderItem> FolderModel::selectedFolder() const {
  if (!selectedFolderID_) return std::nullopt;
  return find(*selectedFolderID_, roots_);
}

void FolderModel::setSelectedFolder(const std::optional<FolderItem> &folder) {
  const std::optional<QString> id = folder ? std::optional(folder->id) : std::nullopt;
  if (id == selectedFolderID_ && !isShowingAllPhotos_) return;
  setShowingAllPhotos(false);
  setSelectedFolderID(id);
  reloadPhotos();
}

void FolderModel::showAllPhotos() {
  setSelectedFolderID(std::nullopt);
  setShowingAllPhotos(true);
  reloadAllPhotos();
}

std::optional<FolderItem> FolderModel::find(const QString &id, const QList<FolderItem> &trees) {
  for (const FolderItem &node : trees) {
    if (node.id == id) return node;
    if (std::optional<FolderItem> found = find(id, node.children)) return found;
  }
  return std::nullopt;
}

bool FolderModel::addRoot(const QUrl &url) {
  const std::optional<QUrl> added = bookmarks_->add(url);
  if (!added) return false;
  const QString path = added->toLocalFile();
  for (const QUrl &root : std::as_const(rootURLs_)) {
    if (root.toLocalFile() == path) return true;
  }
  rootURLs_.append(*added);
  if (onRootAdded) onRootAdded(*added);
  rebuildTrees();
  return true;
}

void FolderModel::presentAddRootPanel(AddFolderPanel &panel) {
  const std::optional<QList<QUrl>> chosen = panel.chooseFolders();
  if (!chosen) return;
  bool anyFailed = false;
  for (const QUrl &url : *chosen) anyFailed = !addRoot(url) || anyFailed;
  if (anyFailed) {
    panel.showWarning(QStringLiteral("Couldn’t access selected folder"),
                      QStringLiteral("Vornel needs permission to restore this folder after relaunch. Select it "
                                     "again or choose a different folder."));
  }
}

void FolderModel::removeRoot(const FolderItem &root) {
  bookmarks_->remove(root.url);
  rootURLs_.removeIf([&](const QUrl &url) { return url.toLocalFile() == root.id; });
  if (selectedFolderID_ && (*selectedFolderID_ == root.id || selectedFolderID_->startsWith(root.id + QLatin1Char('/'))))
    clearSelection();
  rebuildTrees();
}

void FolderModel::reloadPhotos() {
  ++scanGeneration_;
  const std::optional<FolderItem> folder = selectedFolder();
  if (!folder) {
    setPhotos({});
    setEnumerating(false);
    return;
  }
  // The previous list stays on show while the scan runs.
  setEnumerating(true);
  const quint64 generation = scanGeneration_;
  const QString id = folder->id;
  onResult(this, runOnPool(scanPriority, [scan = work_.photosInDirectory, url = folder->url] { return scan(url); }),
           [this, generation, id](const QList<LibraryPhoto> &photos) {
             if (generation != scanGeneration_ || selectedFolderID_ != id) return;
             publishPhotos(photos);
           });
}

void FolderModel::reloadAllPhotos() {
  ++scanGeneration_;
  if (roots_.isEmpty()) {
    publishPhotos({});
    return;
  }
  setEnumerating(true);
  const quint64 generation = scanGeneration_;
  onResult(this, runOnPool(scanPriority, [scan = work_.photosInTrees, trees = roots_] { return scan(trees); }),
           [this, generation](const QList<LibraryPhoto> &photos) {
             if (generation != scanGeneration_ || !isShowingAllPhotos_) return;
             publishPhotos(photos);
           });
}

void FolderModel::publishPhotos(const QList<LibraryPhoto> &photos) {
  setPhotos(photos);
  setEnumerating(false);
  if (onPhotosLoaded) onPhotosLoaded(photos);
}

void FolderModel::clearSelection() {
  ++scanGeneration_;
  setSelectedFolderID(std::nullopt);
  publishPhotos({});
}

void FolderModel::handleFileSystemChange(const QSet<QString> &changedDirectories) {
  // The selected folder is judged against the trees as they are now, before
  // the rebuild.
  const std::optional<FolderItem> folder = isShowingAllPhotos_ ? std::nullopt : selectedFolder();
  rebuildTrees();
  if (folder && changedDirectories.contains(folder->id)) reloadPhotos();
}

void FolderModel::rebuildTrees() {
  const quint64 generation = ++treeGeneration_;
  // The existence test runs with the builds, so that a hung network mount
  // stalls the pool and never the window.
  auto buildAll = [build = work_.buildTree, roots = rootURLs_] {
    TreeResult result;
    for (const QUrl &root : roots) {
      const QString path = root.toLocalFile();
      if (!QFileInfo::exists(path)) {
        result.awaitedPaths.append(path);
        continue;
      }
      result.watchedPaths.append(path);
      if (std::optional<FolderItem> tree = build(root)) result.trees.append(std::move(*tree));
    }
    return result;
  };
  onResult(this, runOnPool(treePriority, std::move(buildAll)), [this, generation](const TreeResult &result) {
    if (generation == treeGeneration_) applyTrees(result);
  });
}

void FolderModel::applyTrees(const TreeResult &result) {
  setRoots(result.trees);
  // A reachable root whose tree gave nothing is watched all the same; one
  // that is not there is awaited, so that it comes back when its folder is
  // renamed back or made again.
  monitor_->start(result.watchedPaths, result.awaitedPaths);
  if (isShowingAllPhotos_) {
    reloadAllPhotos();
  } else if (selectedFolderID_ && !find(*selectedFolderID_, roots_)) {
    clearSelection();
  }
}

void FolderModel::setRoots(const QList<FolderItem> &roots) {
  // QList's own comparison cannot see through the tree's recursion.
  if (std::ranges::equal(roots, roots_)) return;
  roots_ = roots;
  emit rootsChanged();
}

void FolderModel::setPhotos(const QList<LibraryPhoto> &photos) {
  const bool changed = photos != photos_;
  // Freeing ten thousand photos keeps the GUI thread for milliseconds, so
  // the list dropped here is freed on the pool. An equal new list is taken
  // all the same: the scan's result then never holds the last reference
  // either, and observers see equal values.
  QThreadPool::globalInstance()->start([dropped = std::exchange(photos_, photos)]() mutable { dropped = {}; });
  if (changed) emit photosChanged();
}

void FolderModel::setEnumerating(bool enumerating) {
  if (enumerating == isEnumerating_) return;
  isEnumerating_ = enumerating;
  emit isEnumeratingChanged();
}

void FolderModel::setShowingAllPhotos(bool showing) {
  if (showing == isShowingAllPhotos_) return;
  isShowingAllPhotos_ = showing;
  emit isShowingAllPhotosChanged();
}

void FolderModel::setSelectedFolderID(const std::optional<QString> &id) {
  if (id == selectedFolderID_) return;
  selectedFolderID_ = id;
  emit selectedFolderIDChanged();
}

}  // namespace vornel::library
