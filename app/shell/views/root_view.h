#pragma once

#include "basics/app_delegate.h"
#include "shell/models/sidebar_column.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;

namespace vornel::exporting {
class ExportSheet;
}

namespace vornel::library {
class LibraryExportSheetSource;
class SyncScopeSheet;
class LibraryStore;
struct UnsavedWork;
}  // namespace vornel::library

namespace vornel::shell {

class AppDefaults;
class FocusContext;
class LaunchCover;
class MainWindow;
class PresentationBridge;
class SidebarColumnControl;
class WidgetPresentationWindow;

// The main window's workspace: fills its slots with the library's views,
// shows the module's detail and sidebar, keeps the sidebar column and the
// filmstrip in step with the module, canvas-only mode, presentation and the
// user's toggles, floats the toasts, the action HUD and the launch cover over
// everything, opens the photos the desktop handed over, and guards quitting
// while an export runs or edits could not be saved. It holds no document
// state: everything comes from the library store and its edit session.
class RootView : public QObject {
  Q_OBJECT

 public:
  RootView(MainWindow &window, library::LibraryStore &library, AppDelegate &delegate, FocusContext &focus,
           AppDefaults &defaults);
  ~RootView() override;

  WorkspaceModes modes() const;
  SidebarColumnState &sidebarState() { return sidebarState_; }
  bool sidebarColumnShown() const;
  PresentationBridge &presentationBridge() { return *presentation_; }
  // The export sheet while the export controller presents one.
  exporting::ExportSheet *exportSheet() const;
  // The sync-scope sheet while the library asks for one.
  library::SyncScopeSheet *syncScopeSheet() const;
  // Null once dissolved, or when motion is reduced.
  QWidget *launchCover() const;

  // The answer to quitting: at once without a running export, else the
  // user's, asked in a warning over `parent`.
  static TerminateReply confirmQuit(bool isExporting, QWidget *parent);
  // The answer to quitting while some work could not be saved: at once when
  // nothing would be lost, else the user's, asked in a warning over `parent`.
  static TerminateReply confirmLosingWork(const library::UnsavedWork &work, QWidget *parent);

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void appear();
  // The column rule and the module: once per event-loop turn however many
  // changes asked for it.
  void scheduleLayout();
  void layOut();
  void openHandedOverFiles();
  // The workspace is in the window, not behind the sign-in gate.
  bool workspaceShown() const;
  // The sign-in gate came over the workspace: the menus let go of it and
  // its sheets go.
  void standAsideForTheGate();
  void toggleSidebar();
  void publishFocus(bool active);
  void followExportPresentation();
  // The keys of the menu commands a modal sheet lets through.
  void offerCommands(QWidget &sheet);
  void offerCommand(QWidget &sheet, const QString &name, const std::function<void(QAction &)> &run);
  void followSyncScopeSheet();

  MainWindow &window_;
  library::LibraryStore &library_;
  AppDelegate &delegate_;
  FocusContext &focus_;
  AppDefaults &defaults_;
  SidebarColumnState sidebarState_;
  SidebarColumnControl *column_;
  // Compared only: the window may be half destroyed when its events come.
  const QObject *workspace_;
  const QObject *windowObject_;
  std::unique_ptr<WidgetPresentationWindow> presentationWindow_;
  std::unique_ptr<PresentationBridge> presentation_;
  QPointer<LaunchCover> cover_;
  std::unique_ptr<library::LibraryExportSheetSource> exportSheetSource_;
  QPointer<exporting::ExportSheet> exportSheet_;
  QPointer<library::SyncScopeSheet> syncScopeSheet_;
  bool layoutQueued_ = false;
  // The workspace was shown: from then on the window publishes its values.
  bool appeared_ = false;
};

}  // namespace vornel::shell
