#pragma once

#include "library/folder_item.h"
#include "photos/library_photo.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace vornel::library {

class AddFolderPanel;
class FileSystemMonitor;
class SecurityScopedBookmarks;

// The library's folders: the roots the user added (kept across launches as
// bookmarks), the folder tree of each reachable root, the photo list the grid
// shows (one selected folder's photos, or those of all roots) and the
// watching of the roots. Lives on the GUI thread; tree builds and photo scans
// run on the thread pool, and a result that a newer operation superseded is
// dropped. Signals only real changes.
class FolderModel : public QObject {
  Q_OBJECT
 public:
  // The disk work of the model, run off the GUI thread. Tests and benchmarks
  // replace it to slow it down; by default it is the library scan.
  struct DiskWork {
    std::function<std::optional<FolderItem>(const QUrl &)> buildTree;
    std::function<QList<LibraryPhoto>(const QUrl &)> photosInDirectory;
    std::function<QList<LibraryPhoto>(const QList<FolderItem> &)> photosInTrees;
  };
  struct Setup {
    // By default a monitor with its default debounce.
    std::unique_ptr<FileSystemMonitor> monitor;
    DiskWork work;
  };

  // Restores the stored roots and starts building their trees. Nothing is
  // selected: no photos are listed until the library selects something.
  explicit FolderModel(std::unique_ptr<SecurityScopedBookmarks> bookmarks, Setup setup = {}, QObject *parent = nullptr);
  ~FolderModel() override;

  // One tree per reachable root, in the roots' order.
  const QList<FolderItem> &roots() const { return roots_; }
  bool hasRoots() const { return !roots_.isEmpty(); }
  const QList<LibraryPhoto> &photos() const { return photos_; }
  bool isEnumerating() const { return isEnumerating_; }
  bool isShowingAllPhotos() const { return isShowingAllPhotos_; }
  // Every root in stored order, reachable or not.
  const QList<QUrl> &rootURLs() const { return rootURLs_; }
  const std::optional<QString> &selectedFolderID() const { return selectedFolderID_; }
  // The selected folder's node in the current trees.
  std::optional<FolderItem> selectedFolder() const;
  SecurityScopedBookmarks &bookmarks() const { return *bookmarks_; }

  // Selects a folder, or nothing, and lists its photos. Selecting the
  // selected folder again changes nothing, unless all photos are shown.
  void setSelectedFolder(const std::optional<FolderItem> &folder);
  // Lists the photos of all roots, scanning again.
  void showAllPhotos();

  // The first node with this id, depth first in pre-order.
  static std::optional<FolderItem> find(const QString &id, const QList<FolderItem> &trees);

  // Adds a root; false only when the folder cannot be bookmarked. A folder
  // that is a root already answers true and changes nothing. The new root is
  // not selected.
  bool addRoot(const QUrl &url);
  // Lets the user pick folders and adds them; warns once when some cannot
  // be kept.
  void presentAddRootPanel(AddFolderPanel &panel);
  // Forgets a root; a selection in it is cleared.
  void removeRoot(const FolderItem &root);

  // Set once by the library store. Told every photo list a scan or a
  // clearing produced; told each newly added root.
  std::function<void(const QList<LibraryPhoto> &)> onPhotosLoaded;
  std::function<void(const QUrl &)> onRootAdded;

 signals:
  void rootsChanged();
  void photosChanged();
  void isEnumeratingChanged();
  void isShowingAllPhotosChanged();
  void selectedFolderIDChanged();

 private:
  struct TreeResult {
    QStringList watchedPaths;
    QStringList awaitedPaths;
    QList<FolderItem> trees;
  };

  void reloadPhotos();
  void reloadAllPhotos();
  void clearSelection();
  void handleFileSystemChange(const QSet<QString> &changedDirectories);
  void rebuildTrees();
  void applyTrees(const TreeResult &result);
  void publishPhotos(const QList<LibraryPhoto> &photos);

  void setRoots(const QList<FolderItem> &roots);
  void setPhotos(const QList<LibraryPhoto> &photos);
  void setEnumerating(bool enumerating);
  void setShowingAllPhotos(bool showing);
  void setSelectedFolderID(const std::optional<QString> &id);

  std::unique_ptr<SecurityScopedBookmarks> bookmarks_;
  std::unique_ptr<FileSystemMonitor> monitor_;
  DiskWork work_;

  QList<FolderItem> roots_;
  QList<LibraryPhoto> photos_;
  bool isEnumerating_ = false;
  bool isShowingAllPhotos_ = false;
  QList<QUrl> rootURLs_;
  std::optional<QString> selectedFolderID_;
  // Stand for the running tree build and photo scan: a result is applied
  // only while its generation is the latest.
  quint64 treeGeneration_ = 0;
  quint64 scanGeneration_ = 0;
};

}  // namespace vornel::library
