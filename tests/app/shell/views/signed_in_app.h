#pragma once

// What the application tests share: the real application over a mock engine,
// signed in with a session verified just now against an account service that
// cannot be reached (the offline grace lets the user into the workspace).

#include "account/auth_session.h"
#include "account/keychain.h"
#include "shell/views/dark_palette.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>

namespace vornel::shell::test {

inline void prepareSignedInApp(account::KeychainBackend &keyring) {
  // The look the program gives itself at start.
  applyDarkLook();
  // The library store's sidecars and presets go to the test folders.
  QStandardPaths::setTestModeEnabled(true);
  // So do the backups of photos rewritten in place, which every launch
  // settles: the user's own are never touched.
  static const QTemporaryDir dataHome;
  qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
  qputenv("VORNEL_MOCK_ENGINE", "1");
  qputenv("VORNEL_SUPABASE_URL", "http://127.0.0.1:1");
  qputenv("VORNEL_SUPABASE_ANON_KEY", "anon");
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const account::AuthSession session{QStringLiteral("at"),
                                     QStringLiteral("rt"),
                                     now.addSecs(3600),
                                     QStringLiteral("u"),
                                     std::nullopt,
                                     std::nullopt,
                                     now};
  account::Keychain(keyring).set(session.toJson(), QStringLiteral("session"));
}

// Menus are top-level widgets owned by their window: only owners are deleted.
inline void closeSignedInApp() {
  const QWidgetList windows = QApplication::topLevelWidgets();
  QList<QPointer<QWidget>> owners(windows.begin(), windows.end());
  for (const QPointer<QWidget> &window : owners) {
    if (window && !window->parent()) delete window.data();
  }
  qunsetenv("VORNEL_SUPABASE_URL");
  qunsetenv("VORNEL_SUPABASE_ANON_KEY");
}

}  // namespace vornel::shell::test
