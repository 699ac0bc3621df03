#pragma once

#include "basics/workspace_module.h"

#include <QMainWindow>
#include <QStackedWidget>

#include <functional>
#include <map>
#include <memory>

class QSplitter;
class QStackedWidget;
class QVBoxLayout;

namespace vornel::library {
class AddFolderPanel;
}

namespace vornel::shell {

// The main window's frame: a toolbar slot, a splitter of the sidebar and
// the detail column, and a filmstrip slot. The sidebar column and the detail
// column each hold one page per module ("workspace.library",
// "workspace.develop") and show the one of the current module. The root
// view fills the slots and decides what shows.
class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr QSize minimumContentSize{1100, 680};

  explicit MainWindow(QWidget *parent = nullptr);

  void setToolbar(QWidget *toolbar);
  // The Library module's sidebar.
  void setSidebar(QWidget *sidebar) { setSidebar(WorkspaceModule::Library, sidebar); }
  void setSidebar(WorkspaceModule module, QWidget *sidebar);
  void setWorkspaceView(WorkspaceModule module, QWidget *view);
  // A module whose view starts afresh on each entry: `make` gives a new one
  // whenever the module is shown, and the old one goes when another module
  // is, so nothing of the last visit's local state carries over.
  void setWorkspaceViewMaker(WorkspaceModule module, std::function<QWidget *()> make);
  void setFilmstrip(QWidget *filmstrip);

  // A slot without content stays hidden whatever is asked.
  void setToolbarVisible(bool visible);
  void setFilmstripVisible(bool visible);
  bool hasSidebar(WorkspaceModule module) const;

  // Everything under the menu bar; the sign-in gate holds it while it covers
  // the window.
  QWidget *workspace() const { return workspace_; }
  // The workspace below its toolbar: the split and the filmstrip. The toolbar
  // stands for the window's own, so what floats over the content (toasts,
  // the action line) floats over this.
  QWidget *content() const { return content_; }
  // The sidebar column (index 0) beside the detail column (index 1).
  QSplitter *splitter() const { return splitter_; }
  QWidget *sidebarColumn() const { return sidebarSlot_; }

  void showModule(WorkspaceModule module);
  WorkspaceModule module() const { return module_; }
  QWidget *workspaceArea(WorkspaceModule module) const;

  // The window's one add-folder dialog, for every button and menu item that
  // adds folders.
  void setAddFolderPanel(std::shared_ptr<library::AddFolderPanel> panel) { addFolderPanel_ = std::move(panel); }
  const std::shared_ptr<library::AddFolderPanel> &addFolderPanel() const { return addFolderPanel_; }

  // Asked before the window closes; false keeps it open.
  void setCloseGuard(std::function<bool()> guard) { closeGuard_ = std::move(guard); }

 signals:
  // Once, when the window is first on screen.
  void firstExposed();
  void moduleChanged(WorkspaceModule module);

 protected:
  void closeEvent(QCloseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  void showEvent(QShowEvent *event) override;

 private:
  void fillSlot(QWidget *slot, QWidget *content);
  void applySlotVisibility();

  QWidget *workspace_;
  QWidget *toolbarSlot_;
  QWidget *content_;
  QSplitter *splitter_;
  QStackedWidget *sidebarSlot_;
  QWidget *librarySidebar_;
  QWidget *developSidebar_;
  QStackedWidget *detail_;
  QWidget *libraryArea_;
  QWidget *developArea_;
  QWidget *filmstripSlot_;
  bool toolbarVisible_ = true;
  bool filmstripVisible_ = false;
  WorkspaceModule module_ = WorkspaceModule::Library;
  std::function<bool()> closeGuard_;
  std::map<WorkspaceModule, std::function<QWidget *()>> viewMakers_;
  std::shared_ptr<library::AddFolderPanel> addFolderPanel_;
  bool exposed_ = false;
};

}  // namespace vornel::shell
