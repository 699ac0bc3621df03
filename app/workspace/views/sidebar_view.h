#pragma once

// The library sidebar: All Photos, the smart collections and the folder
// trees with their photo counts. The selection is the store's sidebar route,
// both ways; folders are added, removed and revealed here, and dropped
// folders and photos go to the store.

#include <QList>
#include <QTreeView>
#include <QUrl>

#include <memory>

namespace vornel::library {
class AddFolderPanel;
class LibraryStore;
}  // namespace vornel::library

namespace vornel::workspace {

class SidebarModel;

class SidebarView : public QTreeView {
  Q_OBJECT

 public:
  static constexpr int dropOutlineWidth = 2;
  static constexpr int dropOutlineRadius = 6;
  static constexpr int dropOutlineInset = 4;
  // The selected row's rounded fill, inset from the list's sides.
  static constexpr int selectionInset = 4;

  SidebarView(library::LibraryStore &store, std::shared_ptr<library::AddFolderPanel> addFolderPanel,
              QWidget *parent = nullptr);

  SidebarModel *sidebarModel() const { return model_; }
  bool isDropTarget() const { return isDropTarget_; }
  // The context menu of a row, or none for rows without one. The caller owns it.
  QMenu *contextMenuFor(const QModelIndex &index);

 protected:
  void contextMenuEvent(QContextMenuEvent *event) override;
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dragMoveEvent(QDragMoveEvent *event) override;
  void dragLeaveEvent(QDragLeaveEvent *event) override;
  void dropEvent(QDropEvent *event) override;
  void paintEvent(QPaintEvent *event) override;
  void drawRow(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

 private:
  void placeRowWidgets();
  void followStore();
  void setDropTarget(bool on);

  library::LibraryStore &store_;
  std::shared_ptr<library::AddFolderPanel> addFolderPanel_;
  SidebarModel *model_;
  bool followingStore_ = false;
  bool isDropTarget_ = false;
};

// Only files on this computer: a web address's path may name a local
// folder, and must not add it.
QList<QUrl> localFileUrls(const QList<QUrl> &urls);

}  // namespace vornel::workspace
