#pragma once

#include "shell/core/workspace_module.h"

#include <QMainWindow>

#include <functional>

class QSplitter;
class QStackedWidget;
class QVBoxLayout;

namespace vornel::shell {

// The main window's frame: a toolbar slot, a splitter of the sidebar and
// the detail column, and a filmstrip slot. The detail column holds the
// Library and Develop workspaces ("workspace.library", "workspace.develop")
// and shows the one of the current module. Other parts fill the slots.
class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr QSize minimumContentSize{1100, 680};

  explicit MainWindow(QWidget *parent = nullptr);

  void setToolbar(QWidget *toolbar);
  void setSidebar(QWidget *sidebar);
  void setWorkspaceView(WorkspaceModule module, QWidget *view);
  void setFilmstrip(QWidget *filmstrip);

  void showModule(WorkspaceModule module);
  WorkspaceModule module() const { return module_; }
  QWidget *workspaceArea(WorkspaceModule module) const;

  // Asked before the window closes; false keeps it open.
  void setCloseGuard(std::function<bool()> guard) { closeGuard_ = std::move(guard); }

 signals:
  // Once, when the window is first on screen.
  void firstExposed();

 protected:
  void closeEvent(QCloseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  void showEvent(QShowEvent *event) override;

 private:
  // The toolbar, sidebar and filmstrip slots take no room while empty.
  void fillSlot(QWidget *slot, QWidget *content, bool hideWhenEmpty);

  QWidget *toolbarSlot_;
  QSplitter *splitter_;
  QWidget *sidebarSlot_;
  QStackedWidget *detail_;
  QWidget *libraryArea_;
  QWidget *developArea_;
  QWidget *filmstripSlot_;
  WorkspaceModule module_ = WorkspaceModule::Library;
  std::function<bool()> closeGuard_;
  bool exposed_ = false;
};

}  // namespace vornel::shell
