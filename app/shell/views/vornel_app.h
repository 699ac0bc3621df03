#pragma once

#include "account/auth_client.h"
#include "bridge/grading_engine.h"
#include "library/store/library_store.h"
#include "library/store/library_store_seams.h"
#include "basics/app_delegate.h"
#include "shell/models/focus_context.h"
#include "shell/models/update_checker.h"
#include "shell/views/menu_state.h"
#include "shell/views/window_registry.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QSessionManager;

namespace vornel::shell {

class AppDefaults;
class MainWindow;
class SingleInstance;

// The application object: makes what lives for the whole run (the delegate,
// the focus context, the account client, the library store with its engine,
// the window registry, the menu state) in that order, opens the main window
// behind the sign-in gate and routes what the desktop hands over to the
// delegate.
class VornelApp : public QObject {
  Q_OBJECT

 public:
  // The keyring holds the account session (the desktop's in the program);
  // the seams are what the library store reaches of the desktop.
  VornelApp(AppDefaults &defaults, account::KeychainBackend &keyring,
            library::LibraryStore::Seams seams = desktopSeams(), QObject *parent = nullptr);
  ~VornelApp() override;

  // The desktop's file dialogs, file manager and display profile, and the
  // files' settling of what earlier runs left half rewritten.
  static library::LibraryStore::Seams desktopSeams();

  // Registers the typeface, counts the launch, routes the launch texts,
  // shows the main window in front and starts settling what earlier runs
  // left half rewritten.
  void launch(const QStringList &texts);
  // Takes texts another launch forwarded.
  void listenTo(SingleInstance &instance);

  // Quits unless the quit hook cancels, from whatever window or question
  // the user is in.
  void requestQuit();
  // Asks the update feed and tells the user what it found.
  void checkForUpdates();

  AppDelegate &delegate() { return delegate_; }
  FocusContext &focusContext() { return focusContext_; }
  account::AuthClient &auth() { return auth_; }
  WindowRegistry &windows() { return windows_; }
  library::LibraryStore &library() { return *library_; }
  MenuState &menuState() { return menuState_; }
  MainWindow *mainWindow() const;

 private:
  // Asks the quit hook, once the user has agreed no more.
  bool agreeToQuit();
  void commitData(QSessionManager &manager);
  void tell(const UpdateCheckResult &result);

  AppDefaults &defaults_;
  AppDelegate delegate_;
  FocusContext focusContext_;
  UpdateChecker updater_;
  account::AuthClient auth_;
  std::unique_ptr<library::LibraryStore> library_;
  WindowRegistry windows_;
  MenuState menuState_;
  QList<QMetaObject::Connection> sessionConnections_;
  bool quitAgreed_ = false;
  bool askingToQuit_ = false;
};

}  // namespace vornel::shell
