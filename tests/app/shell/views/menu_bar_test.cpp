#include <gtest/gtest.h>

#include "../../account/memory_keychain_backend.h"
#include "signed_in_app.h"
#include "bridge/mock_engine.h"
#include "session/edit_session.h"
#include "shell/core/app_defaults.h"
#include "shell/core/menu_titles.h"
#include "shell/views/main_window.h"
#include "shell/views/menu_routing.h"
#include "shell/views/vornel_app.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

namespace vornel::shell {
namespace {

// The real application, signed in (offline grace), with its main window.
class MenuBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::prepareSignedInApp(keyring_);
    app_ = std::make_unique<VornelApp>(defaults_, keyring_);
    app_->launch({});
    window_ = app_->mainWindow();
    ASSERT_NE(window_, nullptr);
    activate(window_);
  }
  void TearDown() override {
    app_->focusContext().setEditSession(nullptr);
    test::closeSignedInApp();
    app_.reset();
  }

  static void activate(QWidget *window) {
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, 10000));
  }
  QAction *action(const char *name) const {
    QAction *found = window_->menuBar()->findChild<QAction *>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  QMenu *menu(const char *name) const { return window_->menuBar()->findChild<QMenu *>(QString::fromLatin1(name)); }
  // A session with one step to undo.
  std::unique_ptr<session::EditSession> editedSession() {
    auto session = std::make_unique<session::EditSession>(std::make_shared<bridge::MockEngine>(),
                                                          bridge::Recipe{{QStringLiteral("exposure"), 0.0}});
    const QString path = dir_.filePath(QStringLiteral("a.jpg"));
    session->beginOpen(path);
    session->loadPhoto(bridge::PhotoMeta{.id = QStringLiteral("a"), .name = QStringLiteral("a.jpg"), .width = 600,
                                         .height = 400, .isRaw = false},
                       path, QStringLiteral("2026 5 6"));
    bridge::EditDoc doc = session->doc();
    doc.recipe[QStringLiteral("exposure")] = 0.5;
    session->setDoc(doc);
    session->commit();
    EXPECT_TRUE(session->canUndo());
    return session;
  }

  QTemporaryDir dir_;
  AppDefaults defaults_{dir_.filePath(QStringLiteral("settings.json"))};
  account::MemoryKeychainBackend keyring_;
  std::unique_ptr<VornelApp> app_;
  MainWindow *window_ = nullptr;
};

TEST_F(MenuBarTest, TheBarHoldsTheFourMenusAndNoShortcutTwice) {
  QStringList menus;
  for (QAction *top : window_->menuBar()->actions()) menus.append(top->text());
  EXPECT_EQ(menus, (QStringList{"Vornel", "File", "Edit", "Help"}));

  QHash<QKeySequence, QString> seen;
  std::function<void(const QMenu &)> walk = [&](const QMenu &menu) {
    for (QAction *item : menu.actions()) {
      if (item->menu()) walk(*item->menu());
      if (item->shortcut().isEmpty()) continue;
      EXPECT_FALSE(seen.contains(item->shortcut())) << item->text().toStdString() << " and "
                                                     << seen.value(item->shortcut()).toStdString();
      seen.insert(item->shortcut(), item->text());
    }
  };
  for (QAction *top : window_->menuBar()->actions()) walk(*top->menu());
}

TEST_F(MenuBarTest, WithAnotherWindowActiveFileAndEditStandAside) {
  const std::unique_ptr<session::EditSession> session = editedSession();
  app_->focusContext().setEditSession(session.get());
  app_->library().setModule(WorkspaceModule::Develop);
  app_->menuState().refreshNow(true);
  EXPECT_TRUE(action("menu.edit.undo")->isEnabled());

  QWidget *about = app_->windows().open(QStringLiteral("about"));
  activate(about);
  app_->menuState().refreshNow(true);
  for (const char *name : {"menu.file.openPhoto", "menu.file.addFolder", "menu.file.export",
                           "menu.file.exportWithLastPreset", "menu.edit.undo", "menu.edit.redo",
                           "menu.edit.selectAll", "menu.edit.selectNone"}) {
    EXPECT_FALSE(action(name)->isEnabled()) << name;
  }
  EXPECT_EQ(action("menu.file.exportWithLastPreset")->text(), "Export with Last Preset");
  for (const char *name : {"menu.file.openRecent", "menu.file.exportWithPreset"}) {
    ASSERT_NE(menu(name), nullptr) << name;
    EXPECT_TRUE(menu(name)->actions().isEmpty()) << name;
    EXPECT_FALSE(menu(name)->menuAction()->isEnabled()) << name;
  }
  // The application and Help menus still work.
  action("menu.help.commandPalette")->trigger();
  EXPECT_NE(app_->windows().window(QStringLiteral("command-palette")), nullptr);
}

TEST_F(MenuBarTest, UndoFollowsTheSessionInDevelopOnly) {
  const std::unique_ptr<session::EditSession> session = editedSession();
  app_->focusContext().setEditSession(session.get());
  QAction *undo = action("menu.edit.undo");

  app_->library().setModule(WorkspaceModule::Library);
  app_->menuState().refreshNow(true);
  EXPECT_EQ(undo->text(), "Undo");
  EXPECT_FALSE(undo->isEnabled());
  undo->trigger();
  EXPECT_TRUE(session->canUndo());

  app_->library().setModule(WorkspaceModule::Develop);
  ASSERT_TRUE(QTest::qWaitFor([&] { return undo->isEnabled(); }, 5000));
  undo->trigger();
  EXPECT_FALSE(session->canUndo());
  EXPECT_EQ(app_->library().module(), WorkspaceModule::Develop);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !undo->isEnabled(); }, 5000));
  EXPECT_TRUE(action("menu.edit.redo")->isEnabled());
}

TEST_F(MenuBarTest, ASessionActionFromLibraryBringsDevelopForward) {
  const std::unique_ptr<session::EditSession> session = editedSession();
  app_->library().setModule(WorkspaceModule::Library);
  int ran = 0;
  withFocusedSession(focusedValues(*app_, *window_), [&](session::EditSession &) { ++ran; });
  EXPECT_EQ(ran, 0);
  app_->focusContext().setEditSession(session.get());
  withFocusedSession(focusedValues(*app_, *window_), [&](session::EditSession &target) {
    EXPECT_EQ(&target, session.get());
    EXPECT_EQ(app_->library().module(), WorkspaceModule::Develop);
    ++ran;
  });
  EXPECT_EQ(ran, 1);
}

// Ctrl+Z in a field undoes the typing, not the photo's last edit.
TEST_F(MenuBarTest, TypingInAFieldKeepsUndoAndSelectionForTheField) {
  const std::unique_ptr<session::EditSession> session = editedSession();
  app_->focusContext().setEditSession(session.get());
  auto *field = new QLineEdit;
  window_->setWorkspaceView(WorkspaceModule::Develop, field);
  app_->library().setModule(WorkspaceModule::Develop);
  field->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return app_->focusContext().isEditingText(); }, 5000));
  app_->menuState().refreshNow(true);
  EXPECT_FALSE(action("menu.edit.selectAll")->isEnabled());
  EXPECT_FALSE(action("menu.edit.selectNone")->isEnabled());

  QTest::keyClicks(field, QStringLiteral("abc"));
  QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(field->text(), "");
  EXPECT_TRUE(session->canUndo());
  EXPECT_DOUBLE_EQ(session->doc().recipe.value(QStringLiteral("exposure")), 0.5);
  QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(field->text(), "abc");
  EXPECT_FALSE(session->canRedo());
}

TEST(MenuTitles, ExportAndAccountItems) {
  EXPECT_EQ(exportLastPresetTitle(QStringLiteral("Web")), QStringLiteral("Export with \u201CWeb\u201D"));
  EXPECT_EQ(exportLastPresetTitle(std::nullopt), "Export with Last Preset");
  EXPECT_EQ(signOutTitle(QStringLiteral("a@b.c")), "Sign Out (a@b.c)");
  EXPECT_EQ(signOutTitle(std::nullopt), "Sign Out");
}

}  // namespace
}  // namespace vornel::shell
