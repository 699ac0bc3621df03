/*
 * Runs the main window's workspace: it connects the library, viewport, defaults and app delegate
 * to the window and decides what shows. Changes of module, canvas or sidebar state queue one
 * layOut(), which reads the current state afresh. Showing and hiding the workspace drive the rest
 * through the event filter: appear() publishes the menus' focus, lays out, opens waiting files and
 * sets the quit questions, while standAsideForTheGate() withdraws the focus and dismisses the
 * sheets. The export and sync sheets follow the state in the store, so they are opened and closed
 * by changing that state.
 */
#include "shell/views/root_view.h"

#include "export/controller/export_controller.h"
#include "library/views/marks_at_quit_dialog.h"
#include "library/views/sync_scope_sheet.h"

#include "export/views/export_sheet.h"
#include "export/views/widget_export_dialogs.h"
#include "kit/views/accessibility_settings.h"
#include "kit/views/action_hud_overlay.h"
#include "kit/views/toast_overlay.h"
#include "kit/views/window_configurator.h"
#include "library/store/library_export_sheet_source.h"
#include "library/store/library_store.h"
#include "session/edit_session.h"
#include "session/viewport_state.h"
#include "basics/app_defaults.h"
#include "shell/models/focus_context.h"
#include "shell/models/inspector_width_migration.h"
#include "shell/models/openable_urls.h"
#include "shell/views/launch_cover.h"
#include "shell/views/main_window.h"
#include "shell/views/presentation_bridge.h"
#include "shell/views/presentation_window.h"
#include "shell/views/sidebar_column_control.h"
#include "shell/views/ui_probe.h"
#include "shell/views/workspace_slots.h"

#include <QAction>
#include <QEvent>
#include <QMessageBox>
#include <QPushButton>

namespace vornel::shell {
namespace {

void configureMainWindow(MainWindow &window) {
  // Reads the settings on each call, so calling it again is enough to apply a change. Either
  // setting alone turns the option on.
  const kit::AccessibilitySettings settings = kit::accessibilitySettings();
  kit::configureWindow(&window, {settings.reduceTransparency || settings.increaseContrast}, QStringLiteral("main"));
}

}  // namespace

// As a child of the window the view is deleted along with it at the latest. The other references
// are kept for the view's whole life, so what they name must outlive it.
RootView::RootView(MainWindow &window, library::LibraryStore &library, AppDelegate &delegate, FocusContext &focus,
                   AppDefaults &defaults)
    : QObject(&window),
      window_(window),
      library_(library),
      delegate_(delegate),
      focus_(focus),
      defaults_(defaults),
      sidebarState_(defaults),
      column_(new SidebarColumnControl(window.splitter(), this)),
      workspace_(window.workspace()),
      windowObject_(&window) {
  fillWorkspaceSlots(window, library);
  QWidget *workspace = window.workspace();
  new kit::ToastOverlay(&library.toasts(), window.content());
  new kit::ActionHUDOverlay(&library.actionHUD(), window.content());
  cover_ = LaunchCover::coverIfMotion(workspace);
  configureMainWindow(window);

  session::ViewportState &viewport = library.session().viewport();
  presentationWindow_ = std::make_unique<WidgetPresentationWindow>(
      &window, [window = &window_](bool visible) { window->setToolbarVisible(visible); });
  // The binding reads and writes the viewport's flag. When the bridge writes false after an
  // Escape, presentationChanged comes back to its update(), which then takes the window out of
  // full screen.
  presentation_ =
      std::make_unique<PresentationBridge>(kit::Binding<bool>{[&viewport] { return viewport.presentation(); },
                                                              [&viewport](bool on) { viewport.setPresentation(on); }},
                                           [this] { return presentationWindow_.get(); });
  connect(&viewport, &session::ViewportState::presentationChanged, presentation_.get(), &PresentationBridge::update);

  // Only a toggle by the user is recorded as a choice, under the modes in force at that moment;
  // layOut() sets the column through setShown().
  connect(column_, &SidebarColumnControl::userToggled, this,
          [this](bool shown) { sidebarState_.record(modes(), shown); });
  connect(&sidebarState_, &SidebarColumnState::changed, this, &RootView::scheduleLayout);
  connect(&library, &library::LibraryStore::moduleChanged, this, &RootView::scheduleLayout);
  connect(&library, &library::LibraryStore::probeTickChanged, this, &RootView::scheduleLayout);
  connect(&library, &library::LibraryStore::sidebarToggleRequestChanged, this, &RootView::toggleSidebar);
  connect(&viewport, &session::ViewportState::canvasOnlyChanged, this, &RootView::scheduleLayout);
  connect(&viewport, &session::ViewportState::presentationChanged, this, &RootView::scheduleLayout);
  // One signal serves all the defaults, so the key picks the work: the filmstrip needs a layout,
  // the two accessibility settings need the window configured again.
  connect(&defaults, &AppDefaults::changed, this, [this](const QString &key) {
    if (key == AppStorageKeys::filmstripShown) scheduleLayout();
    if (key == AppStorageKeys::reduceTransparency || key == AppStorageKeys::increaseContrast) {
      configureMainWindow(window_);
    }
  });
  connect(&delegate, &AppDelegate::openURLs, this, &RootView::openHandedOverFiles);
  // Two filters with different jobs: the workspace's show and hide tell of the gate, the window's
  // activation tells which window the menus act on.
  workspace->installEventFilter(this);
  window.installEventFilter(this);

  exporting::ExportController &exports = library.exportController();
  exports.setDialogs(std::make_shared<exporting::WidgetExportDialogs>(&window));
  // Made before followExportPresentation() is connected, as the sheet it opens is given this
  // source.
  exportSheetSource_ = std::make_unique<library::LibraryExportSheetSource>(library);
  connect(&exports, &exporting::ExportController::changed, this, &RootView::followExportPresentation);
  connect(&library, &library::LibraryStore::syncScopeSheetChanged, this, &RootView::followSyncScopeSheet);
}

RootView::~RootView() {
  focus_.publish(nullptr, nullptr);
  // The sheet reads the source, which goes with this view.
  delete exportSheet_;
}

exporting::ExportSheet *RootView::exportSheet() const { return exportSheet_; }

library::SyncScopeSheet *RootView::syncScopeSheet() const { return syncScopeSheet_; }

void RootView::followSyncScopeSheet() {
  const std::optional<library::SyncScopeSheetState> &state = library_.syncScopeSheet();
  // The id tells one request from the next. If a sheet for id 4 is up and the state now has id 5,
  // the old sheet goes and a new one is made below; with id 4 again the open sheet stays.
  if (syncScopeSheet_ && (!state || state->id != syncScopeSheet_->stateId())) {
    // The dismissal may come from one of the sheet's own buttons.
    syncScopeSheet_->hide();
    syncScopeSheet_->deleteLater();
    // Cleared at once, since the deletion waits for the event loop and the test below must already
    // see no sheet.
    syncScopeSheet_ = nullptr;
  }
  if (!state || syncScopeSheet_) return;
  library::LibraryStore &library = library_;
  syncScopeSheet_ = new library::SyncScopeSheet(
      *state, library.contract(), library.syncTargets().size(), [&library] { library.cancelSyncScopeSheet(); },
      [&library](const library::SyncScope &scope) { library.confirmSyncScope(scope); }, &window_);
  syncScopeSheet_->show();
}

void RootView::followExportPresentation() {
  exporting::ExportController &exports = library_.exportController();
  const bool presented = exports.presentation().kind != exporting::ExportController::Presentation::Kind::None;
  // The controller signals many kinds of change, so nothing happens while the sheet already agrees
  // with the presentation.
  if (presented && !exportSheet_) {
    exportSheet_ = new exporting::ExportSheet(exports, *exportSheetSource_, &window_);
    offerCommands(*exportSheet_);
    exportSheet_->show();
  } else if (!presented && exportSheet_) {
    // The dismissal may come from one of the sheet's own buttons.
    exportSheet_->hide();
    exportSheet_->deleteLater();
    exportSheet_ = nullptr;
  }
}

void RootView::offerCommands(QWidget &sheet) {
  // The sheet is modal and the menus stand aside while it is up, yet the
  // export command's keys in it present it afresh for the next export.
  library::LibraryStore &library = library_;
  offerCommand(sheet, QStringLiteral("menu.file.export"), [&library](QAction &) { library.presentExport(); });
}

void RootView::offerCommand(QWidget &sheet, const QString &name, const std::function<void(QAction &)> &run) {
  auto *command = window_.findChild<QAction *>(name);
  // Without an action of that name in the window the sheet simply goes without the shortcut.
  if (!command) return;
  auto *again = new QAction(&sheet);
  // The keys are copied as they are now; a later change of the command's shortcuts does not reach
  // this sheet.
  again->setShortcuts(command->shortcuts());
  sheet.addAction(again);
  // The new action is a child of the sheet and the sheet is the context, so both it and the
  // connection end with the sheet. The original command is what run receives.
  connect(again, &QAction::triggered, &sheet, [command, run] { run(*command); });
}

WorkspaceModes RootView::modes() const {
  const session::ViewportState &viewport = library_.session().viewport();
  return {library_.module(), viewport.canvasOnly(), viewport.presentation()};
}

bool RootView::sidebarColumnShown() const { return column_->isShown(); }

QWidget *RootView::launchCover() const { return cover_; }

bool RootView::eventFilter(QObject *watched, QEvent *event) {
  // A window brought back from being minimised is no new appearance.
  if (watched == workspace_ && event->type() == QEvent::Show && !event->spontaneous()) appear();
  if (watched == workspace_ && event->type() == QEvent::Hide && !event->spontaneous()) standAsideForTheGate();
  // Activation before the first show is ignored; appear() then publishes from the window's state
  // at that time.
  if (watched == windowObject_ && appeared_) {
    if (event->type() == QEvent::WindowActivate) publishFocus(true);
    if (event->type() == QEvent::WindowDeactivate) publishFocus(false);
  }
  // Events are only watched, never consumed.
  return false;
}

// Runs each time the workspace is shown by the program, so also when it returns from behind the
// gate, and its steps must bear repeating.
void RootView::appear() {
  appeared_ = true;
  publishFocus(window_.isActiveWindow());
  // Goes before the layout, so a migrated width is in the defaults by then.
  migrateInspectorWidth(defaults_);
  layOut();
  openHandedOverFiles();
  // Asked in order, and the first Cancel ends it: the later questions are not put and the export
  // is not stopped.
  delegate_.setConfirmTerminate([this] {
    exporting::ExportController &exports = library_.exportController();
    if (confirmQuit(exports.isExporting(), &window_) == TerminateReply::Cancel) return TerminateReply::Cancel;
    if (confirmLosingWork(library_.saveBeforeQuit(), &window_) == TerminateReply::Cancel) return TerminateReply::Cancel;
    // Last: quitting without the marks still waiting drops them, which only
    // a quit may do.
    if (!library::finishMarksBeforeQuit(library_.cullWriter(), &window_)) return TerminateReply::Cancel;
    // The export the user agreed to stop writes no photo after the one under
    // way.
    if (exports.isExporting()) exports.requestCancel();
    return TerminateReply::Now;
  });
  UIProbe::startIfRequested(library_, &window_);
  if (cover_) cover_->dissolve();
}

void RootView::scheduleLayout() {
  if (layoutQueued_) return;
  // Several changes in one turn, such as module and presentation together, give one layout.
  layoutQueued_ = true;
  QMetaObject::invokeMethod(this, &RootView::layOut, Qt::QueuedConnection);
}

void RootView::layOut() {
  // Cleared first, so a change signalled during the layout queues another pass.
  layoutQueued_ = false;
  const WorkspaceModes current = modes();
  window_.showModule(current.module);
  // Both must agree: a module without a sidebar keeps the column closed whatever the remembered
  // state says.
  column_->setShown(sidebarState_.columnShown(current) && window_.hasSidebar(current.module));
  window_.setFilmstripVisible(filmstripVisible(current, defaults_.truth(AppStorageKeys::filmstripShown)));
}

void RootView::standAsideForTheGate() {
  publishFocus(false);
  // A running export goes on; only its sheet goes.
  library_.exportController().dismiss();
  library_.cancelSyncScopeSheet();
}

// Visibility is taken relative to the window, so the workspace still counts as shown while the
// window itself is hidden or minimised.
bool RootView::workspaceShown() const { return window_.workspace()->isVisibleTo(&window_); }

// The menus act on the store and session of the active main window, and
// only while its workspace shows: behind the sign-in gate no command may
// reach a photo.
void RootView::publishFocus(bool active) {
  if (active && workspaceShown())
    focus_.publish(&library_, &library_.session());
  else
    focus_.publish(nullptr, nullptr);
}

void RootView::toggleSidebar() { sidebarState_.toggle(library_.module()); }

void RootView::openHandedOverFiles() {
  // Behind the sign-in gate they wait for the workspace to show.
  if (!workspaceShown()) return;
  // Draining empties the delegate's buffer, which is why the gate is tested before it. URLs that
  // cannot be opened are dropped here.
  const QList<QUrl> files = openableFileURLs(delegate_.drainBufferedOpenURLs());
  if (!files.isEmpty()) library_.handleDrop(files);
}

namespace {

// The two answers of a question before quitting.
struct QuitButtons {
  QString quit;
  QMessageBox::ButtonRole quitRole;
  QString stay;
  // Chooses which button Return presses; Escape is tied to the stay button either way.
  bool quitByDefault;
};

// A warning over `parent`; Escape stays.
TerminateReply askBeforeQuitting(QWidget *parent, const QString &message, const QString &informativeText,
                                 const QuitButtons &buttons) {
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Vornel"), message, QMessageBox::NoButton, parent);
  box.setInformativeText(informativeText);
  QPushButton *quit = box.addButton(buttons.quit, buttons.quitRole);
  QPushButton *stay = box.addButton(buttons.stay, QMessageBox::RejectRole);
  box.setDefaultButton(buttons.quitByDefault ? quit : stay);
  box.setEscapeButton(stay);
  box.exec();
  // Anything but a click on the quit button, closing the box included, keeps the program running.
  return box.clickedButton() == quit ? TerminateReply::Now : TerminateReply::Cancel;
}

}  // namespace

// Stopping an export can be made good by running it again, so here Return quits.
TerminateReply RootView::confirmQuit(bool isExporting, QWidget *parent) {
  if (!isExporting) return TerminateReply::Now;
  return askBeforeQuitting(parent, QStringLiteral("An export is still running"),
                           QStringLiteral("Quitting now will stop it before it finishes. Quit anyway?"),
                           {QStringLiteral("Quit"), QMessageBox::AcceptRole, QStringLiteral("Cancel"), true});
}

TerminateReply RootView::confirmLosingWork(const library::UnsavedWork &work, QWidget *parent) {
  // With nothing unsaved no question appears and quitting goes on.
  if (work.isEmpty()) return TerminateReply::Now;
  // Losing work is never what Return should do.
  return askBeforeQuitting(
      parent, work.message(), work.informativeText(),
      {QStringLiteral("Quit Anyway"), QMessageBox::DestructiveRole, QStringLiteral("Don’t Quit"), false});
}

}  // namespace vornel::shell
