/*
 * Fills the application menu with items that hand their work to the app or its auth client, and
 * keeps the sign-out item in step with the session.
 */
#include "shell/views/application_menu.h"

#include "basics/menu_titles.h"
#include "basics/gui/key_sequence.h"
#include "shell/views/vornel_app.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace vornel::shell {

void installApplicationMenu(QMenuBar &bar, VornelApp &app) {
  QMenu *menu = bar.addMenu(QStringLiteral("Vornel"));
  menu->setObjectName(QStringLiteral("menu.vornel"));
  menu->addAction(QStringLiteral("About Vornel"), &app, [&app] { app.windows().open(QStringLiteral("about")); });
  menu->addAction(QStringLiteral("Check for Updates…"), &app, [&app] { app.checkForUpdates(); });

  account::AuthClient &auth = app.auth();
  QAction *signOut = menu->addAction(QString(), &auth, [&auth] { auth.signOut(); });
  signOut->setObjectName(QStringLiteral("menu.vornel.signOut"));
  // Runs once below for the starting state and again on each session change. The item is the
  // connection's context, so the update stops when the item is destroyed and its captured pointer
  // is not used afterwards.
  const auto updateAccountItem = [signOut, &auth] {
    signOut->setText(signOutTitle(auth.userEmail()));
    signOut->setVisible(auth.isSignedIn());
  };
  QObject::connect(&auth, &account::AuthClient::sessionChanged, signOut, updateAccountItem);
  updateAccountItem();

  menu->addSeparator();
  QAction *settings =
      menu->addAction(QStringLiteral("Settings…"), &app, [&app] { app.windows().open(QStringLiteral("settings")); });
  settings->setShortcut(keySequence(Qt::Key_Comma, ShortcutModifier::Command));
  QAction *quit = menu->addAction(QStringLiteral("Quit Vornel"), &app, [&app] { app.requestQuit(); });
  quit->setObjectName(QStringLiteral("menu.vornel.quit"));
  quit->setShortcut(quitKeys());
}

// Kept as a function so that the menu item and other callers share one definition of the keys.
QKeySequence quitKeys() { return keySequence(Qt::Key_Q, ShortcutModifier::Command); }

}  // namespace vornel::shell
