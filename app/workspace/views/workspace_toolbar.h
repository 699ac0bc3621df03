#pragma once

// The main window's toolbar: the workspace switcher; in Develop the open
// photo's identity, zoom, the render indicator and Before, Split and Flag;
// Add Folder while the library is empty; Export always, last.

#include <QToolBar>

#include <memory>

class QWidgetAction;
class QToolButton;

namespace vornel::library {
class AddFolderPanel;
class LibraryStore;
}  // namespace vornel::library

namespace vornel::workspace {

class WorkspaceToolbar : public QToolBar {
  Q_OBJECT

 public:
  static constexpr int fixedSpacerWidth = 12;

  WorkspaceToolbar(library::LibraryStore &store, std::shared_ptr<library::AddFolderPanel> addFolderPanel,
                   QWidget *parent = nullptr);

  QToolButton *exportButton() const { return export_; }

 private:
  QWidgetAction *addItem(QWidget *widget, const QString &identifier = {});
  void scheduleExportUpdate();
  void updateExport();
  void updateItems();

  library::LibraryStore &store_;
  std::shared_ptr<library::AddFolderPanel> addFolderPanel_;
  QList<QWidgetAction *> developOnly_;
  // Enablement is set on the actions: a QWidgetAction hands its own to its
  // widget whenever it changes.
  QWidgetAction *zoom_;
  QWidgetAction *progress_;
  QWidgetAction *addFolder_;
  QWidgetAction *before_;
  QWidgetAction *split_;
  QWidgetAction *flag_;
  QWidgetAction *exportAction_;
  QToolButton *export_;
  bool exportUpdatePending_ = false;
};

}  // namespace vornel::workspace
