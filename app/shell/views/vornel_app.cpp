#include "shell/views/vornel_app.h"

#include "account/views/account_gate_root.h"
#include "kit/views/accessibility_settings.h"
#include "kit/views/window_configurator.h"
#include "bridge/engine_factory.h"
#include "files/file_contents.h"
#include "library/views/display_screen_profile.h"
#include "library/views/file_dialog_open_panel.h"
#include "library/views/library_grid.h"
#include "library/views/second_display_view.h"
#include "library/views/widget_library_dialogs.h"
#include "library/views/workspace_file_revealer.h"
#include "session/edit_session.h"
#include "basics/app_defaults.h"
#include "kit/gui/display_typeface.h"
#include "library/store/library_store_seams.h"
#include "shell/models/single_instance.h"
#include "shell/views/about_window.h"
#include "shell/views/application_menu.h"
#include "shell/views/command_palette.h"
#include "shell/views/main_window.h"
#include "shell/views/menu_bar.h"
#include "shell/views/photo_context_menu_view.h"
#include "shell/views/quit_key.h"
#include "shell/views/root_view.h"
#include "shell/views/settings_window.h"
#include "shell/views/shortcuts_window.h"
#include "shell/views/startup_log.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSessionManager>
#include <QWindow>

namespace vornel::shell {

library::LibraryStore::Seams VornelApp::desktopSeams() {
  library::LibraryStore::Seams seams;
  seams.fileRevealer = std::make_shared<library::WorkspaceFileRevealer>();
  seams.openPanel = std::make_shared<library::FileDialogOpenPanel>();
  seams.screen = std::make_shared<library::DisplayScreenProfile>();
  seams.dialogs = std::make_shared<library::WidgetLibraryDialogs>();
  seams.listenForPhotosPutRight = &bridge::onPhotoPutRight;
  seams.settleBackupsLeft = &bridge::settleBackupsLeft;
  return seams;
}

VornelApp::VornelApp(AppDefaults &defaults, account::KeychainBackend &keyring, library::LibraryStore::Seams seams,
                     QObject *parent)
    : QObject(parent),
      defaults_(defaults),
      updater_(UpdateChecker::feedFromEnvironment(), QCoreApplication::applicationVersion(), defaults),
      auth_(keyring, defaults, account::AuthConfig::load(), {}),
      library_(std::make_unique<library::LibraryStore>(
          std::shared_ptr<bridge::GradingEngine>(bridge::EngineFactory::makeEngine()), auth_, defaults,
          std::move(seams))) {
  windows_.setFactory(QStringLiteral("main"), [this] {
    auto *window = new MainWindow;
    new RootView(*window, *library_, delegate_, focusContext_, defaults_);
    // The whole window area is the gate until the account lets the user in.
    window->setCentralWidget(new account::AccountGateRoot(auth_, delegate_, window->takeCentralWidget()));
    installMenuBar(*window->menuBar(), *this, *window);
    connect(window, &MainWindow::moduleChanged, &menuState_, &MenuState::scheduleRefresh);
    window->setCloseGuard([this] { return agreeToQuit(); });
    connect(window, &MainWindow::firstExposed, this, [] { qCInfo(startupLog) << "main window exposed"; });
    return window;
  });
  windows_.setFactory(QStringLiteral("about"), [this] { return new AboutWindow([this] { checkForUpdates(); }); });
  windows_.setFactory(QStringLiteral("shortcuts"), [] { return new ShortcutsWindow; });
  windows_.setFactory(QStringLiteral("command-palette"), [this] {
    return new CommandPalette([this] { return mainWindow() ? mainWindow()->menuBar() : nullptr; },
                              [this] { menuState_.refreshNow(true); }, focusContext_);
  });
  windows_.setFactory(QStringLiteral("second-display"), [this] {
    auto *view = new library::SecondDisplayView(*library_);
    view->grid().onContextMenu = [this, view](const library::GridContextTargets &clicked, const QPoint &globalPos) {
      popUpPhotoContextMenu(clicked, globalPos, *library_, view);
    };
    const kit::AccessibilitySettings settings = kit::accessibilitySettings();
    kit::configureWindow(view, {settings.reduceTransparency || settings.increaseContrast},
                         QStringLiteral("second-display"));
    return view;
  });
  // No library store is focused yet: display matching stays off.
  windows_.setFactory(QStringLiteral("settings"), [this] { return new SettingsWindow(auth_, defaults_, nullptr); });
  // The menus follow what they read: the focus, the session's history.
  menuState_.refreshOn(qApp, &QGuiApplication::focusWindowChanged);
  menuState_.refreshOn(&focusContext_, &FocusContext::isEditingTextChanged);
  // Develop (D) follows the grid's selection and the open photo.
  menuState_.refreshOn(library_.get(), &library::LibraryStore::gridSelectionChanged);
  menuState_.refreshOn(&library_->session(), &session::EditSession::photoIdChanged);
  connect(&focusContext_, &FocusContext::valuesChanged, this, [this] {
    for (const QMetaObject::Connection &connection : std::exchange(sessionConnections_, {})) disconnect(connection);
    if (session::EditSession *session = focusContext_.editSession()) {
      sessionConnections_ = {
          connect(session, &session::EditSession::canUndoChanged, &menuState_, &MenuState::scheduleRefresh),
          connect(session, &session::EditSession::canRedoChanged, &menuState_, &MenuState::scheduleRefresh)};
    }
    menuState_.scheduleRefresh();
  });
  connect(&updater_, &UpdateChecker::finished, this, &VornelApp::tell);
  connect(&updater_, &UpdateChecker::newVersionFound, this, &VornelApp::tell);
  // Closing the main window quits; other windows come and go with it.
  QApplication::setQuitOnLastWindowClosed(false);
  connect(&windows_, &WindowRegistry::opened, this, [](const QString &id, QWidget *window) {
    if (id == QLatin1String("main")) connect(window, &QObject::destroyed, qApp, &QCoreApplication::quit);
  });
  connect(qApp, &QGuiApplication::commitDataRequest, this, &VornelApp::commitData);
  qApp->installEventFilter(new QuitKey(
      quitKeys(), [this] { requestQuit(); }, this));
  // Behind the sign-in gate no window shows photos.
  connect(&auth_, &account::AuthClient::accessStateChanged, this, [this] {
    if (QWidget *second = windows_.window(QStringLiteral("second-display")); second && !auth_.canEnterApp())
      second->close();
  });
}

// The windows' views hold the library store and its edit session (the
// canvas detaches its surface from the session as it goes), so the windows
// close before the store does.
VornelApp::~VornelApp() {
  for (const WindowRegistry::Scene &scene : WindowRegistry::scenes()) delete windows_.window(scene.id);
}

MainWindow *VornelApp::mainWindow() const {
  return qobject_cast<MainWindow *>(windows_.window(QStringLiteral("main")));
}

void VornelApp::launch(const QStringList &texts) {
  kit::registerDisplayTypeface();
  delegate_.finishLaunching(defaults_);
  defaults_.sync();
  delegate_.openTexts(texts, QDir::currentPath());
  windows_.open(QStringLiteral("main"));
  // Whatever the window shows first, photos an earlier run left half
  // rewritten are put right behind it.
  library_->settleBackupsLeft();
  updater_.start();
}

void VornelApp::checkForUpdates() { updater_.checkNow(); }

void VornelApp::tell(const UpdateCheckResult &result) {
  auto *box = new QMessageBox(QMessageBox::Information, QStringLiteral("Vornel"), result.message(), QMessageBox::Ok,
                              mainWindow());
  box->setAttribute(Qt::WA_DeleteOnClose);
  if (result.kind == UpdateCheckResult::Kind::Available) {
    QPushButton *download = box->addButton(QStringLiteral("Open Download Page"), QMessageBox::AcceptRole);
    const QUrl page = result.downloadURL;
    connect(download, &QPushButton::clicked, [page] { QDesktopServices::openUrl(page); });
  }
  box->open();
}

void VornelApp::listenTo(SingleInstance &instance) {
  connect(&instance, &SingleInstance::textsReceived, this, [this](const QStringList &texts) {
    delegate_.openTexts(texts, QDir::currentPath());
    windows_.open(QStringLiteral("main"));
  });
}

void VornelApp::requestQuit() {
  if (!agreeToQuit()) return;
  // The windows leave the screen at once and every event loop ends, those
  // of open questions and choosers too, whose callers go back without an
  // answer; the windows are destroyed with this object, once nothing of
  // theirs runs. Closing the main window here would delete it under a
  // question that still holds it, and a sheet would turn a close of its own
  // into a dismissal.
  for (QWidget *window : QApplication::topLevelWidgets()) window->hide();
  QCoreApplication::exit(0);
}

bool VornelApp::agreeToQuit() {
  // The quit keys pressed in one of the quit's own questions ask nothing
  // more.
  if (askingToQuit_) return false;
  const QScopedValueRollback asking(askingToQuit_, true);
  // Quitting closes the windows, the main one too: the user who agreed to
  // quit is not asked again as it closes.
  if (!quitAgreed_) quitAgreed_ = delegate_.shouldTerminate() == TerminateReply::Now;
  return quitAgreed_;
}

void VornelApp::commitData(QSessionManager &manager) {
  if (manager.allowsInteraction() && delegate_.shouldTerminate() == TerminateReply::Cancel) manager.cancel();
}

}  // namespace vornel::shell
