/*
 * Runs the real application with its main window and checks the menu bar against it. A test puts
 * the library, the edit session or the keyboard focus into some state, lets the menu state
 * refresh, and then reads the enabled flag, text or check mark of actions found by object name, or
 * triggers them and sends their keys. The base fixture launches the app on a settings file in a
 * temporary folder; the derived one adds a folder of four images. Menu state is brought up to date
 * by a refresh, so a test calls refreshNow(), goes through enabled(), or waits for the menu to
 * follow before it reads an action. Effects that arrive through the event loop are awaited with a
 * timeout. The last two tests call the title functions directly, without an app.
 */
#include <gtest/gtest.h>

#include "../../account/memory_keychain_backend.h"
#include "library/recent_items_store.h"
#include "signed_in_app.h"
#include "bridge/mock_engine.h"
#include "export/controller/export_controller.h"
#include "export/export_preset.h"
#include "library/add_folder_panel.h"
#include "library/cull_store.h"
#include "library/store/library_batch_transaction.h"
#include "library/store/library_store.h"
#include "library/views/filmstrip_view.h"
#include "library/views/library_grid.h"
#include "library/views/presentation_microline.h"
#include "library/views/second_display_view.h"
#include "presets/preset_store.h"
#include "session/edit_session.h"
#include "session/viewport_state.h"
#include "basics/app_defaults.h"
#include "basics/menu_titles.h"
#include "shell/views/main_window.h"
#include "shell/views/menu_routing.h"
#include "shell/views/photo_context_menu_view.h"
#include "shell/views/vornel_app.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace vornel::shell {
namespace {

// The real application, signed in (offline grace), with its main window.
class MenuBarTest : public ::testing::Test {
 protected:
  // The keyring is prepared before the app is built on it, and the app is launched before its main
  // window is asked for. A failed ASSERT_NE leaves SetUp at once, so activate() is not handed a
  // null window.
  void SetUp() override {
    test::prepareSignedInApp(keyring_);
    app_ = std::make_unique<VornelApp>(defaults_, keyring_);
    app_->launch({});
    window_ = app_->mainWindow();
    ASSERT_NE(window_, nullptr);
    activate(window_);
    // Past the sign-in gate: the workspace has published its edit session.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_->workspace()->isVisible(); }, 30000));
  }
  // A test may have published a session it owns as a local variable, and locals of the test body
  // are gone by the time TearDown runs. The focus context is therefore cleared first. The
  // signed-in app is closed while the object still exists, and destroyed last.
  void TearDown() override {
    app_->focusContext().publish(nullptr, nullptr);
    test::closeSignedInApp();
    app_.reset();
  }

  // Activation is granted by the window system some time after the request, so the helper waits
  // for it, up to 30 seconds. On a timeout the ASSERT returns from this helper only; the calling
  // test is marked as failed but runs on.
  static void activate(QWidget *window) {
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, 30000));
  }
  // Searches all descendants of the menu bar by object name, so items in submenus are found as
  // well. The check is an EXPECT because a fatal assertion needs a function that returns void; an
  // unknown name is reported and null is returned.
  QAction *action(const char *name) const {
    QAction *found = window_->menuBar()->findChild<QAction *>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  // Returns null for a name that no menu has and, unlike action(), reports no failure. enabled()
  // relies on this to try a name as a submenu first.
  QMenu *menu(const char *name) const { return window_->menuBar()->findChild<QMenu *>(QString::fromLatin1(name)); }
  // Refreshes first, so the answer reflects state the test has just changed. A submenu keeps its
  // enabled state in the action that opens it: "menu.file.openRecent" is read through
  // menuAction(), while "menu.file.export" is no submenu and falls through to action().
  bool enabled(const char *name) {
    app_->menuState().refreshNow(true);
    if (QMenu *submenu = menu(name)) return submenu->menuAction()->isEnabled();
    return action(name)->isEnabled();
  }
  // Lists the entries as they stand, without a refresh. A separator becomes a dash, so an expected
  // list checks the grouping as well as the words. The submenu must exist.
  QStringList titles(const char *submenu) {
    QStringList texts;
    for (QAction *entry : menu(submenu)->actions())
      texts.append(entry->isSeparator() ? QStringLiteral("—") : entry->text());
    return texts;
  }

  // A session with one step to undo.
  std::unique_ptr<session::EditSession> editedSession() {
    // This session is separate from the library's own. Menu commands reach it once a test
    // publishes it to the focus context, and the test must keep the returned pointer alive for as
    // long as it is published.
    auto session = std::make_unique<session::EditSession>(std::make_shared<bridge::MockEngine>(),
                                                          bridge::Recipe{{QStringLiteral("exposure"), 0.0}});
    const QString path = dir_.filePath(QStringLiteral("a.jpg"));
    // No a.jpg is written to the folder: the session gets the path as a name, and the size and
    // title come from the PhotoMeta below.
    session->beginOpen(path);
    session->loadPhoto(
        bridge::PhotoMeta{
            .id = QStringLiteral("a"), .name = QStringLiteral("a.jpg"), .width = 600, .height = 400, .isRaw = false},
        path, QStringLiteral("2026 5 6"));
    bridge::EditDoc doc = session->doc();
    // Exposure goes from 0.0 to 0.5 and is committed, which makes the step that canUndo() reports.
    // Tests that must leave the photo alone look for this 0.5 afterwards.
    doc.recipe[QStringLiteral("exposure")] = 0.5;
    session->setDoc(doc);
    session->commit();
    EXPECT_TRUE(session->canUndo());
    return session;
  }

  QTemporaryDir dir_;
  // Members are initialised in the order they are declared. dir_ has to stand above this one,
  // because it supplies the path of the settings file.
  AppDefaults defaults_{dir_.filePath(QStringLiteral("settings.json"))};
  account::MemoryKeychainBackend keyring_;
  // Declared below the settings and the keyring it is built on, so that it would also be destroyed
  // before them.
  std::unique_ptr<VornelApp> app_;
  // Borrowed from the app and not deleted here; usable from launch until app_ is reset.
  MainWindow *window_ = nullptr;
};

TEST_F(MenuBarTest, TheBarHoldsTheFourMenusAndNoShortcutTwice) {
  QStringList menus;
  for (QAction *top : window_->menuBar()->actions()) menus.append(top->text());
  EXPECT_EQ(menus, (QStringList{"Vornel", "File", "Edit", "View", "Photo", "Develop", "Help"}));

  // Maps a shortcut to the text of the first item that uses it, so that a clash can name both
  // items.
  QHash<QKeySequence, QString> seen;
  // The walk calls itself for submenus, which needs a named std::function: a lambda held in an
  // auto variable cannot refer to itself in its own initialiser.
  std::function<void(const QMenu &)> walk = [&](const QMenu &menu) {
    for (QAction *item : menu.actions()) {
      if (item->menu()) walk(*item->menu());
      // Items without a key share the empty sequence and would count as duplicates of one another.
      // An item that opens a submenu has been walked into by now, and its own shortcut is still
      // checked.
      if (item->shortcut().isEmpty()) continue;
      EXPECT_FALSE(seen.contains(item->shortcut()))
          << item->text().toStdString() << " and " << seen.value(item->shortcut()).toStdString();
      seen.insert(item->shortcut(), item->text());
    }
  };
  for (QAction *top : window_->menuBar()->actions()) walk(*top->menu());
}

TEST_F(MenuBarTest, MenusWearTheWindowsColours) {
  const QColor window = window_->palette().color(QPalette::Window);
  // Lightness runs from 0 to 255. Asking for a dark window keeps the comparison below from passing
  // merely because window and menus both wear a light default palette.
  ASSERT_LT(window.lightness(), 64);
  for (const char *name : {"menu.file", "menu.view", "menu.view.proof", "menu.file.openRecent"}) {
    ASSERT_NE(menu(name), nullptr) << name;
    EXPECT_EQ(menu(name)->palette().color(QPalette::Window), window) << name;
  }
}

TEST_F(MenuBarTest, WithAnotherWindowActiveFileAndEditStandAside) {
  const std::unique_ptr<session::EditSession> session = editedSession();
  // Undo is first brought to the enabled state, with a library, a session and Develop in front.
  // Its disabled state further down is then owed to the other window and not to a missing session.
  app_->focusContext().publish(&app_->library(), session.get());
  app_->library().setModule(WorkspaceModule::Develop);
  app_->menuState().refreshNow(true);
  EXPECT_TRUE(action("menu.edit.undo")->isEnabled());

  QWidget *about = app_->windows().open(QStringLiteral("about"));
  activate(about);
  app_->menuState().refreshNow(true);
  for (const char *name :
       {"menu.file.openPhoto", "menu.file.addFolder", "menu.file.export", "menu.file.exportWithLastPreset",
        "menu.file.backUpEdits", "menu.edit.undo", "menu.edit.redo", "menu.edit.selectAll", "menu.edit.selectNone"}) {
    EXPECT_FALSE(action(name)->isEnabled()) << name;
  }
  // The title falls back to the form that exportLastPresetTitle() gives when there is no preset to
  // name.
  EXPECT_EQ(action("menu.file.exportWithLastPreset")->text(), "Export with Last Preset");
  // These submenus must be empty as well as disabled, so no entry from the library's lists stays
  // behind in them.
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
  app_->focusContext().publish(&app_->library(), session.get());
  QAction *undo = action("menu.edit.undo");

  // The published session has a step to undo, yet in Library the item must not offer it: there
  // Undo belongs to the library's batches.
  app_->library().setModule(WorkspaceModule::Library);
  app_->menuState().refreshNow(true);
  EXPECT_EQ(undo->text(), "Undo");
  EXPECT_FALSE(undo->isEnabled());
  // Even when it is triggered from code, the item must leave the session's step in place.
  undo->trigger();
  EXPECT_TRUE(session->canUndo());

  app_->library().setModule(WorkspaceModule::Develop);
  // There is no explicit refresh here. The wait checks that the menu follows the change of module
  // by itself.
  ASSERT_TRUE(QTest::qWaitFor([&] { return undo->isEnabled(); }, 30000));
  undo->trigger();
  EXPECT_FALSE(session->canUndo());
  EXPECT_EQ(app_->library().module(), WorkspaceModule::Develop);
  // The session's single step has been taken back, so Undo must switch itself off and Redo must
  // take over.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !undo->isEnabled(); }, 30000));
  EXPECT_TRUE(action("menu.edit.redo")->isEnabled());
}

TEST_F(MenuBarTest, InLibraryUndoAndRedoWalkTheLibrarysBatches) {
  library::LibraryStore &library = app_->library();
  library.setModule(WorkspaceModule::Library);
  // With this one batch in the history, the index reads 0 after the undo and 1 after the redo. The
  // title given here is what the menu appends to the word Undo or Redo.
  library.recordLibraryBatchTransaction({QStringLiteral("Apply Preset Warm Fade"), {}, {}});
  QAction *undo = action("menu.edit.undo");
  QAction *redo = action("menu.edit.redo");
  app_->menuState().refreshNow(true);
  EXPECT_EQ(undo->text(), "Undo Apply Preset Warm Fade");
  EXPECT_EQ(redo->text(), "Redo");
  EXPECT_FALSE(redo->isEnabled());

  undo->trigger();
  EXPECT_EQ(library.libraryBatchHistoryIndex(), 0);
  // The batch has moved from the undo side to the redo side. The refresh brings both texts and
  // both enabled flags in line before they are read.
  app_->menuState().refreshNow(true);
  EXPECT_EQ(undo->text(), "Undo");
  EXPECT_FALSE(undo->isEnabled());
  EXPECT_EQ(redo->text(), "Redo Apply Preset Warm Fade");
  redo->trigger();
  EXPECT_EQ(library.libraryBatchHistoryIndex(), 1);
}

TEST_F(MenuBarTest, ASessionActionFromLibraryBringsDevelopForward) {
  const std::unique_ptr<session::EditSession> session = editedSession();
  app_->library().setModule(WorkspaceModule::Library);
  // The focus has a library but no session, so the callback below must not run at all.
  app_->focusContext().publish(&app_->library(), nullptr);
  int ran = 0;
  withFocusedSession(focusedValues(*app_, *window_), [&](session::EditSession &) { ++ran; });
  EXPECT_EQ(ran, 0);
  app_->focusContext().publish(&app_->library(), session.get());
  // The checks sit inside the callback because the order matters: Develop must already be in front
  // when the session action runs, not merely by the time the helper returns.
  withFocusedSession(focusedValues(*app_, *window_), [&](session::EditSession &target) {
    EXPECT_EQ(&target, session.get());
    EXPECT_EQ(app_->library().module(), WorkspaceModule::Develop);
    ++ran;
  });
  // The counter also covers the callback never being called, in which case the checks inside it
  // would be silently skipped.
  EXPECT_EQ(ran, 1);
}

// Ctrl+Z in a field undoes the typing, not the photo's last edit.
TEST_F(MenuBarTest, TypingInAFieldKeepsUndoAndSelectionForTheField) {
  const std::unique_ptr<session::EditSession> session = editedSession();
  app_->focusContext().publish(&app_->library(), session.get());
  // The field is handed to the window as its Develop view and is not deleted by the test. It
  // stands in for any text field a panel might hold.
  auto *field = new QLineEdit;
  window_->setWorkspaceView(WorkspaceModule::Develop, field);
  app_->library().setModule(WorkspaceModule::Develop);
  field->setFocus();
  // The focus context has to notice the field before the menus can give way to it, so keys are
  // sent only after this wait.
  ASSERT_TRUE(QTest::qWaitFor([&] { return app_->focusContext().isEditingText(); }, 30000));
  app_->menuState().refreshNow(true);
  EXPECT_FALSE(action("menu.edit.selectAll")->isEnabled());
  EXPECT_FALSE(action("menu.edit.selectNone")->isEnabled());

  QTest::keyClicks(field, QStringLiteral("abc"));
  // QLineEdit merges the three typed letters into one undo step, so a single Ctrl+Z empties the
  // field. The photo's own step and its exposure of 0.5 must both survive.
  QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(field->text(), "");
  EXPECT_TRUE(session->canUndo());
  EXPECT_DOUBLE_EQ(session->doc().recipe.value(QStringLiteral("exposure")), 0.5);
  // Redo brings the typing back in the field. The session has nothing to redo, because nothing was
  // undone there.
  QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(field->text(), "abc");
  EXPECT_FALSE(session->canRedo());
}

// A folder of two photos in the library; the first selected in the grid.
class LibraryMenuTest : public MenuBarTest {
 protected:
  // Writes four small JPEG files, drops their folder on the library and waits until all four are
  // listed; tests index up to photos[3] and count on that. No photo is selected or opened here, so
  // a test that needs one calls selectFirstPhoto() or open() itself.
  void SetUp() override {
    MenuBarTest::SetUp();
    for (const char *name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) {
      QImage image(64, 48, QImage::Format_RGB32);
      image.fill(Qt::darkCyan);
      ASSERT_TRUE(image.save(photos_.filePath(QString::fromLatin1(name))));
    }
    // A temporary folder may be reached through a symbolic link. The resolved path is used for the
    // drop and again where a test compares paths.
    folder_ = QDir(photos_.path()).canonicalPath();
    ASSERT_TRUE(library().handleDrop({QUrl::fromLocalFile(folder_)}));
    // An accepted drop does not mean that the photos are in yet, so the list is polled until it
    // holds all of them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return library().folders().photos().size() == 4; }, 30000));
  }
  library::LibraryStore &library() { return app_->library(); }
  void selectFirstPhoto() {
    library().handleGridSelect(library().folders().photos().front().id, library::GridSelectionMode::replace);
  }
  // Opens the photo in Develop and waits for it.
  void open(const library::LibraryPhoto &photo) {
    // A library photo's id is compared with the session's path, so the two must be the same
    // string. A timeout returns from this helper only, and the calling test runs on.
    library().open(photo);
    ASSERT_TRUE(QTest::qWaitFor([&] { return library().session().photoPath() == photo.id; }, 30000));
  }
  QTemporaryDir photos_;
  QString folder_;
};

TEST_F(LibraryMenuTest, TypingLeavesTheBareKeysToTheField) {
  open(library().navigationPhotos().front());
  library().setModule(WorkspaceModule::Develop);
  // The open photo and the split position are noted before the typing, so that a key which slips
  // through to a menu item shows up as a difference.
  const std::optional<QString> photo = library().session().photoPath();
  const double split = library().session().viewport().splitFraction();
  auto *field = new QLineEdit;
  window_->setWorkspaceView(WorkspaceModule::Develop, field);
  field->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return app_->focusContext().isEditingText(); }, 30000));
  // These commands have keys that a text field needs for itself, so they must be disabled while
  // the field has the focus.
  for (const char *name : {"menu.view.library", "menu.view.develop", "menu.view.showBefore", "menu.view.split",
                           "menu.view.referenceCompare", "menu.view.filmstrip", "menu.view.presentation",
                           "menu.view.previousPhotoInDevelop", "menu.view.nextPhotoInDevelop"}) {
    EXPECT_FALSE(enabled(name)) << name;
  }
  // These stay on while typing. Stepping between photos exists twice: the InDevelop pair answers
  // to the bare arrows and gives way, while this pair remains available.
  for (const char *name : {"menu.view.zoomFit", "menu.view.zoomActual", "menu.view.zoomIn", "menu.view.zoomOut",
                           "menu.view.previousPhoto", "menu.view.nextPhoto"}) {
    EXPECT_TRUE(enabled(name)) << name;
  }
  // The field must receive every character. Left and Right only move its cursor, so the text ends
  // as the five characters typed here and the F.
  QTest::keyClicks(field, QStringLiteral("gdy/\\"));
  QTest::keyClick(field, 'F', Qt::ShiftModifier);
  QTest::keyClick(field, Qt::Key_Left);
  QTest::keyClick(field, Qt::Key_Right);
  EXPECT_EQ(field->text(), QStringLiteral("gdy/\\F"));
  EXPECT_EQ(library().module(), WorkspaceModule::Develop);
  EXPECT_EQ(library().session().photoPath(), photo);
  EXPECT_EQ(library().session().viewport().splitFraction(), split);
  EXPECT_FALSE(library().session().viewport().presentation());
  EXPECT_FALSE(defaults_.truth(AppStorageKeys::filmstripShown));
}

TEST_F(LibraryMenuTest, ACullOfSeveralPhotosMovesTheSelectionOnInLibrary) {
  const QList<library::LibraryPhoto> photos = library().navigationPhotos();
  library().handleGridSelect(photos[0].id, library::GridSelectionMode::replace);
  library().handleGridSelect(photos[1].id, library::GridSelectionMode::additive);
  library().handleGridSelect(photos[2].id, library::GridSelectionMode::additive);
  // Clicking a selected photo additively takes it out, and clicking it again puts it back. The
  // selection goes from {0, 1, 2} to {1, 2} and back to {0, 1, 2}, now with photo 0 as the latest
  // click and therefore the primary one.
  library().handleGridSelect(photos[0].id, library::GridSelectionMode::additive);
  library().handleGridSelect(photos[0].id, library::GridSelectionMode::additive);
  ASSERT_EQ(library().gridSelections().size(), 3);
  ASSERT_EQ(library().gridSelection(), photos[0].id);
  ASSERT_TRUE(enabled("menu.photo.autoAdvance"));
  action("menu.photo.autoAdvance")->trigger();
  EXPECT_TRUE(library().autoAdvance());
  ASSERT_TRUE(enabled("menu.photo.reject"));
  action("menu.photo.reject")->trigger();
  // Reject reaches the three selected photos and leaves the fourth unflagged.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(library().cullStore().state(photos[i].id).flag, library::CullFlag::reject) << i;
  EXPECT_EQ(library().cullStore().state(photos[3].id).flag, library::CullFlag::none);
  // The advance counts from the primary photo 0, so it lands on photo 1 although that one was part
  // of the rejected group. The selection shrinks to that single photo.
  EXPECT_EQ(library().gridSelections(), QSet<QString>{photos[1].id});
}

TEST_F(LibraryMenuTest, RatingKeysInDevelopRateAndAdvanceUntilTheLastPhoto) {
  const QList<library::LibraryPhoto> photos = library().navigationPhotos();
  library().setAutoAdvance(true);
  // The third of four photos leaves exactly one step to advance before the end of the list.
  open(photos[2]);
  // Starts from one star and a pick flag, so that the rating key can be seen to replace the stars
  // and keep the flag.
  library().cullStore().set(library::PhotoCullState(1, library::CullFlag::pick), photos[2].id);
  window_->activateWindow();
  app_->menuState().refreshNow();
  QTest::keyClick(window_, Qt::Key_3);
  EXPECT_EQ(library().cullStore().state(photos[2].id), library::PhotoCullState(3, library::CullFlag::pick));
  ASSERT_TRUE(QTest::qWaitFor([&] { return library().session().photoPath() == photos[3].id; }, 30000));
  app_->menuState().refreshNow();
  // This is the last photo, so there is nowhere to advance to. The 200 ms give an unwanted move
  // time to happen before the path is compared.
  QTest::keyClick(window_, Qt::Key_U);
  QTest::qWait(200);
  EXPECT_EQ(library().session().photoPath(), photos[3].id);
  // Stars and flag are independent: setting zero stars keeps the reject, and unflagging further
  // down keeps the four stars. No advance can change the target in between, since the last photo
  // is open.
  library().cullStore().set(library::PhotoCullState(4, library::CullFlag::reject), photos[3].id);
  action("menu.photo.rating0")->trigger();
  EXPECT_EQ(library().cullStore().state(photos[3].id), library::PhotoCullState(0, library::CullFlag::reject));
  library().cullStore().set(library::PhotoCullState(4, library::CullFlag::reject), photos[3].id);
  action("menu.photo.unflag")->trigger();
  EXPECT_EQ(library().cullStore().state(photos[3].id), library::PhotoCullState(4, library::CullFlag::none));
}

TEST_F(LibraryMenuTest, CullKeysGoToAFieldBeingEdited) {
  open(library().navigationPhotos().front());
  auto *field = new QLineEdit;
  window_->setWorkspaceView(WorkspaceModule::Develop, field);
  field->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return app_->focusContext().isEditingText(); }, 30000));
  // Flagging and rating have single-character keys, so these items must give way to the field.
  for (const char *name :
       {"menu.photo.pick", "menu.photo.reject", "menu.photo.unflag", "menu.photo.rating3", "menu.photo.rating0"}) {
    EXPECT_FALSE(enabled(name)) << name;
  }
  EXPECT_FALSE(enabled("menu.photo.delete"));
  // These commands stay on for the open photo even while the field is being edited.
  for (const char *name :
       {"menu.photo.reveal", "menu.photo.showEdits", "menu.photo.saveMetadata", "menu.photo.readMetadata"}) {
    EXPECT_TRUE(enabled(name)) << name;
  }
  // The characters have to arrive as text. The photo's cull state must stay empty, with neither a
  // flag nor a rating.
  QTest::keyClicks(field, QStringLiteral("pxu30"));
  EXPECT_EQ(field->text(), QStringLiteral("pxu30"));
  EXPECT_TRUE(library().cullStore().state(library().navigationPhotos().front().id).isEmpty());
}

TEST_F(LibraryMenuTest, TheRejectedPhotosItemCountsThemAsTheMenuOpens) {
  QAction *rejected = action("menu.photo.deleteRejected");
  // The item is counted when the Photo menu announces that it will open. Emitting that signal runs
  // the same path without a popup on screen.
  const auto opened = [&] {
    emit menu("menu.photo")->aboutToShow();
    return rejected->text();
  };
  EXPECT_EQ(opened(), "Delete Rejected Photos…");
  EXPECT_FALSE(rejected->isEnabled());
  const QList<library::LibraryPhoto> photos = library().navigationPhotos();
  // The wording follows the count: none gives a title without a number, two gives the plural, and
  // clearing one of them leaves the singular.
  for (int i = 0; i < 2; ++i)
    library().cullStore().set(library::PhotoCullState(0, library::CullFlag::reject), photos[i].id);
  EXPECT_EQ(opened(), "Delete 2 Rejected Photos…");
  EXPECT_TRUE(rejected->isEnabled());
  library().cullStore().set(library::PhotoCullState(), photos[1].id);
  EXPECT_EQ(opened(), "Delete 1 Rejected Photo…");

  // Delete Photo needs a context photo, or several selected ones.
  EXPECT_FALSE(enabled("menu.photo.delete"));
  selectFirstPhoto();
  EXPECT_TRUE(enabled("menu.photo.delete"));

  // One photo is still rejected, but with another window active the item must go back to the plain
  // title and be disabled.
  activate(app_->windows().open(QStringLiteral("about")));
  EXPECT_EQ(opened(), "Delete Rejected Photos…");
  EXPECT_FALSE(rejected->isEnabled());
  for (const char *name : {"menu.photo.showEdits", "menu.photo.saveMetadata", "menu.photo.delete"})
    EXPECT_FALSE(enabled(name)) << name;
}

TEST_F(LibraryMenuTest, DevelopItemsWaitForAPhotoAndToolsStandAsideWhileTyping) {
  // The tools are checked three times: off with no photo open, on with one, and off again while a
  // field is edited.
  const QStringList tools{"menu.develop.tool.edit", "menu.develop.tool.crop",    "menu.develop.tool.masks",
                          "menu.develop.tool.heal", "menu.develop.tool.presets", "menu.develop.tool.wbEyedropper"};
  for (const QString &name :
       tools + QStringList{"menu.develop.autoTone", "menu.develop.focusAI", "menu.develop.copySettings",
                           "menu.develop.syncSettings", "menu.develop.autoSync", "menu.develop.resetAll"}) {
    // The byte array made by toLatin1() lives until the end of the full expression, so the pointer
    // stays valid during the call.
    EXPECT_FALSE(enabled(name.toLatin1().constData())) << name.toStdString();
  }
  open(library().navigationPhotos().front());
  for (const QString &name : tools) EXPECT_TRUE(enabled(name.toLatin1().constData())) << name.toStdString();

  auto *field = new QLineEdit;
  window_->setWorkspaceView(WorkspaceModule::Develop, field);
  field->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return app_->focusContext().isEditingText(); }, 30000));
  for (const QString &name : tools) EXPECT_FALSE(enabled(name.toLatin1().constData())) << name.toStdString();
  // Auto tone, unlike the tools, stays available while the field has the focus.
  EXPECT_TRUE(enabled("menu.develop.autoTone"));
}

TEST_F(LibraryMenuTest, TheEyedropperFromLibraryArmsThePickInDevelop) {
  open(library().navigationPhotos().front());
  // open() leaves the session with a photo, and the switch back to Library then makes the module
  // change below visible.
  library().setModule(WorkspaceModule::Library);
  ASSERT_TRUE(enabled("menu.develop.tool.wbEyedropper"));
  action("menu.develop.tool.wbEyedropper")->trigger();
  // The module and the pick are read straight after the trigger without a wait, so the command
  // must do both before it returns.
  EXPECT_EQ(library().module(), WorkspaceModule::Develop);
  EXPECT_TRUE(library().session().viewport().wbPickActive());
  app_->menuState().refreshNow(true);
  EXPECT_TRUE(action("menu.develop.tool.wbEyedropper")->isChecked());
}

TEST_F(LibraryMenuTest, SyncNamesTheOtherSelectedPhotosAndItsShortcutSkipsTheSheet) {
  const QList<library::LibraryPhoto> photos = library().navigationPhotos();
  open(photos[0]);
  QAction *sync = action("menu.develop.syncSettings");
  // The title with the count is made when the Develop menu is about to open, so it is read after
  // that signal.
  const auto title = [&] {
    emit menu("menu.develop")->aboutToShow();
    return sync->text();
  };
  // The open photo alone is no target for its own settings: the title carries no number and the
  // item is off.
  library().activatePhotoCommandContext(photos[0].id, {photos[0].id});
  EXPECT_EQ(title(), "Sync Settings to Selection…");
  EXPECT_FALSE(enabled("menu.develop.syncSettings"));

  // Three photos are selected and one of them is the source, which leaves two to sync to.
  library().activatePhotoCommandContext(photos[0].id, {photos[0].id, photos[1].id, photos[2].id});
  EXPECT_EQ(title(), "Sync Settings to 2 Selected…");
  ASSERT_TRUE(enabled("menu.develop.syncSettings"));
  sync->trigger();
  ASSERT_TRUE(library().syncScopeSheet().has_value()) << "a click asks for the scope";
  // The sheet is closed again, so that its absence after the key press shows that the shortcut did
  // not ask.
  library().cancelSyncScopeSheet();

  window_->activateWindow();
  QTest::keyClick(window_, Qt::Key_V, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
  EXPECT_FALSE(library().syncScopeSheet().has_value());
  EXPECT_EQ(library().statusMessage(), "Synced settings → 2 photos");
}

TEST_F(LibraryMenuTest, PasteItemsWaitForCopiedSettingsAndSomewhereToPutThem) {
  const QList<library::LibraryPhoto> photos = library().navigationPhotos();
  // With no selection, nothing copied and no photo opened so far, both paste items lack a source.
  library().deselectAllGrid();
  for (const char *name : {"menu.develop.pasteSettings", "menu.develop.pasteFromPrevious"})
    EXPECT_FALSE(enabled(name)) << name << " before anything was copied or opened";

  open(photos[0]);
  bridge::EditDoc edited = library().session().doc();
  // An exposure of 0.7 marks the copied settings, so it can be recognised in the photos they are
  // pasted into.
  edited.recipe[QStringLiteral("exposure")] = 0.7;
  library().session().setDoc(edited);
  library().session().commit();
  library().copySettings();
  library().setModule(WorkspaceModule::Develop);
  EXPECT_TRUE(enabled("menu.develop.pasteSettings")) << "Develop pastes into the open photo";
  EXPECT_FALSE(enabled("menu.develop.pasteFromPrevious")) << "no photo was open before";

  library().setModule(WorkspaceModule::Library);
  // In Library the target is the grid selection. Photo 0 is still open in the session, but that
  // does not count here.
  library().deselectAllGrid();
  EXPECT_FALSE(enabled("menu.develop.pasteSettings")) << "Library without a selection";
  library().handleGridSelect(photos[1].id, library::GridSelectionMode::replace);
  ASSERT_TRUE(enabled("menu.develop.pasteSettings"));
  window_->activateWindow();
  QTest::keyClick(window_, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(library().statusMessage(), "Pasted settings → 1 photo");
  // The pasted photo is not the open one, so its settings are read from the recipe store. Flushing
  // first makes sure pending writes are done before the load.
  library().recipeStore().flush();
  const std::optional<bridge::RecipeSidecar> pasted = library().recipeStore().load(photos[1].id);
  ASSERT_TRUE(pasted);
  EXPECT_EQ(pasted->toEditDoc().recipe.value(QStringLiteral("exposure")), 0.7);

  // Photo 0 was open before this one, so it is the previous photo whose 0.7 gets pasted. Photo 1
  // was selected but never opened.
  open(photos[2]);
  ASSERT_TRUE(enabled("menu.develop.pasteFromPrevious"));
  action("menu.develop.pasteFromPrevious")->trigger();
  EXPECT_EQ(library().statusMessage(), "Pasted previous settings → " + library().session().photoName());
  EXPECT_EQ(library().session().doc().recipe.value(QStringLiteral("exposure")), 0.7);
}

TEST_F(LibraryMenuTest, ResetAllAsksAndCancelChangesNothing) {
  open(library().navigationPhotos().front());
  bridge::EditDoc edited = library().session().doc();
  edited.recipe[QStringLiteral("exposure")] = 0.8;
  library().session().setDoc(edited);
  library().session().commit();
  // Starting from Library shows that the command brings Develop forward before it asks, even when
  // the answer is Cancel.
  library().setModule(WorkspaceModule::Library);

  QString asked;
  // The message box is modal, so trigger() does not return until it is closed. The timer is set
  // beforehand and fires inside the box's own event loop, where it reads the texts and clicks
  // Cancel to end that loop.
  QTimer::singleShot(0, [&] {
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    // Heading, explanation and default button are joined into one string, so one comparison covers
    // all three.
    asked = box->text() + " | " + box->informativeText() + " | " + box->defaultButton()->text();
    for (QAbstractButton *button : box->buttons())
      if (button->text() == "Cancel") button->click();
  });
  ASSERT_TRUE(enabled("menu.develop.resetAll"));
  action("menu.develop.resetAll")->trigger();
  EXPECT_EQ(asked,
            "Reset All Settings? | Clears every adjustment, crop, mask, LUT, date stamp, and the applied preset "
            "for this photo. You can undo with Ctrl+Z. | Reset All");
  // The whole document is compared, so Cancel may not have touched any part of it.
  EXPECT_EQ(library().session().doc(), edited);
  EXPECT_EQ(library().module(), WorkspaceModule::Develop);
}

TEST_F(LibraryMenuTest, RotationAndTheDateStampActOnTheOpenPhoto) {
  for (const char *name : {"menu.develop.rotateLeft", "menu.develop.rotateRight", "menu.develop.loadLut",
                           "menu.develop.clearLut", "menu.develop.dateStamp"})
    EXPECT_FALSE(enabled(name)) << name;
  open(library().navigationPhotos().front());
  // A reference to the library's live session. Its document is fetched again for every check,
  // because commands change it.
  session::EditSession &session = library().session();
  EXPECT_TRUE(enabled("menu.develop.loadLut"));
  EXPECT_FALSE(enabled("menu.develop.clearLut")) << "no LUT to clear";

  // Quarter turns wrap around at four: left from 0 gives 3 instead of -1, and two turns to the
  // right then go through 0 to 1.
  action("menu.develop.rotateLeft")->trigger();
  EXPECT_EQ(session.doc().crop.rotateQuarters, 3);
  action("menu.develop.rotateRight")->trigger();
  action("menu.develop.rotateRight")->trigger();
  EXPECT_EQ(session.doc().crop.rotateQuarters, 1);

  // The command switches the stamp on and off and must leave its text as it was.
  const QString text = session.doc().stamp.text;
  action("menu.develop.dateStamp")->trigger();
  EXPECT_TRUE(session.doc().stamp.on);
  EXPECT_EQ(session.doc().stamp.text, text);
  // The check mark is brought up to date by a refresh, not by the trigger itself.
  app_->menuState().refreshNow(true);
  EXPECT_TRUE(action("menu.develop.dateStamp")->isChecked());
  action("menu.develop.dateStamp")->trigger();
  EXPECT_FALSE(session.doc().stamp.on);
  app_->menuState().refreshNow(true);
  EXPECT_FALSE(action("menu.develop.dateStamp")->isChecked());
}

TEST_F(LibraryMenuTest, MaskItemsAndResetsActOnTheOpenPhoto) {
  for (const char *name : {"menu.develop.masks", "menu.develop.masks.addRadial", "menu.develop.masks.clearAll",
                           "menu.develop.reset.crop", "menu.develop.reset.masks", "menu.develop.reset.creativeLut"})
    EXPECT_FALSE(enabled(name)) << name << " with no photo open";
  open(library().navigationPhotos().front());
  session::EditSession &session = library().session();
  // The photo stays open in Library, so the mask commands remain available there, and adding one
  // must bring Develop forward.
  library().setModule(WorkspaceModule::Library);
  EXPECT_TRUE(enabled("menu.develop.masks"));
  EXPECT_FALSE(enabled("menu.develop.masks.clearAll")) << "no masks to clear";

  action("menu.develop.masks.addRadial")->trigger();
  EXPECT_EQ(library().module(), WorkspaceModule::Develop);
  action("menu.develop.masks.addLinear")->trigger();
  // New masks go to the end of the list, so the radial one added first is at index 0.
  ASSERT_EQ(session.doc().masks.size(), 2);
  EXPECT_EQ(session.doc().masks[0].kind, "radial");
  EXPECT_EQ(session.doc().masks[1].kind, "linear");
  ASSERT_TRUE(enabled("menu.develop.masks.clearAll"));
  action("menu.develop.masks.clearAll")->trigger();
  EXPECT_TRUE(session.doc().masks.isEmpty());
  EXPECT_FALSE(enabled("menu.develop.masks.clearAll"));

  // Each reset clears its own part and leaves the others as they were.
  const auto editedDoc = [&] {
    // Fills all three parts that the resets deal with. Masks left from the round before are
    // removed first, so addMask() leaves exactly one.
    bridge::EditDoc doc = session.doc();
    doc.crop.x = 0.1;
    doc.crop.w = 0.5;
    doc.lut = bridge::CreativeLutM{.size = 2, .data = QByteArray(32, '\x7f'), .amount = 1};
    doc.lutName = QStringLiteral("warm.cube");
    doc.masks.clear();
    session.setDoc(doc);
    session.commit();
    // Goes through the session instead of the document, and the document is read back afterwards.
    // The returned value thus includes the mask and whatever selection came with it.
    session.addMask(QStringLiteral("radial"));
    return session.doc();
  };
  // Pairs a menu item with the change it should make to the edited document. The comparison covers
  // the whole document, so a reset that also touches another part fails.
  const struct {
    const char *item;
    std::function<void(bridge::EditDoc &)> expected;
  } resets[] = {
      {"menu.develop.reset.crop", [](bridge::EditDoc &doc) { doc.crop = bridge::CropM{}; }},
      {"menu.develop.reset.masks",
       [](bridge::EditDoc &doc) {
         // The selected index has to go with the masks, or it would point into an empty list.
         doc.masks.clear();
         doc.selectedMaskIndex.reset();
       }},
      {"menu.develop.reset.creativeLut",
       [](bridge::EditDoc &doc) {
         // The LUT and its name are separate fields and must be cleared together.
         doc.lut.reset();
         doc.lutName.reset();
       }},
  };
  for (const auto &reset : resets) {
    SCOPED_TRACE(reset.item);
    // The document is filled again for each item, so the result does not depend on what the
    // previous reset removed.
    bridge::EditDoc expected = editedDoc();
    reset.expected(expected);
    ASSERT_TRUE(enabled(reset.item));
    action(reset.item)->trigger();
    EXPECT_EQ(session.doc(), expected);
    EXPECT_TRUE(session.canUndo());
  }
}

// The Develop view shows the AI field only once Develop is in front: the
// request comes a turn later, when the view already watches for it.
TEST_F(LibraryMenuTest, FocusAIFromLibraryBringsDevelopForwardFirst) {
  open(library().navigationPhotos().front());
  library().setModule(WorkspaceModule::Library);
  const int before = library().focusAIRequestToken();
  // The value -1 stands for a signal that never came. The handler below overwrites it with the
  // module that is in front at the moment the token changes.
  int tokenSeenInModule = -1;
  QObject::connect(&library(), &library::LibraryStore::focusAIRequestTokenChanged, &library(),
                   [&] { tokenSeenInModule = int(library().module()); });
  ASSERT_TRUE(enabled("menu.develop.focusAI"));
  action("menu.develop.focusAI")->trigger();
  // The module must change at once, whereas the token is awaited. The last check confirms that
  // Develop was in front by the time the token changed.
  EXPECT_EQ(library().module(), WorkspaceModule::Develop);
  ASSERT_TRUE(QTest::qWaitFor([&] { return library().focusAIRequestToken() == before + 1; }, 30000));
  EXPECT_EQ(tokenSeenInModule, int(WorkspaceModule::Develop));
}

TEST_F(LibraryMenuTest, ARightClickMenuShowsTheTreeAndActsOnItsPhotos) {
  const QList<library::LibraryPhoto> photos = library().navigationPhotos();
  // The menu is owned by the test and goes when the pointer does. For the rest of this test the
  // name hides the fixture's menu() helper.
  std::unique_ptr<QMenu> menu(photoContextMenu({photos[1].id}, photos[1].id, library(), window_));
  QStringList texts;
  for (QAction *entry : menu->actions()) texts.append(entry->isSeparator() ? QStringLiteral("—") : entry->text());
  // No photo is open here, so the clicked photo itself counts as the one to sync to.
  EXPECT_EQ(texts, (QStringList{"Open in Develop",
                                "—",
                                "Flagged (Pick)",
                                "Rejected",
                                "Unflagged",
                                "—",
                                "Set Rating",
                                "—",
                                "Apply Preset",
                                "Set as Reference",
                                "—",
                                "Copy Settings…",
                                "Paste Settings",
                                "Sync Settings to 1 Selected…",
                                "—",
                                "Export…",
                                "—",
                                "Reveal in File Manager",
                                "Show Edits in File Manager",
                                "Save Metadata to File",
                                "Read Metadata from File",
                                "—",
                                "Move Photo to Trash…"}));
  QMenu *ratings = menu->findChild<QMenu *>(QStringLiteral("rating"));
  ASSERT_NE(ratings, nullptr);
  const QColor dark = window_->palette().color(QPalette::Window);
  ASSERT_LT(dark.lightness(), 64);
  EXPECT_EQ(menu->palette().color(QPalette::Window), dark);
  EXPECT_EQ(ratings->palette().color(QPalette::Window), dark);
  EXPECT_EQ(ratings->actions().size(), 6);
  // The entry is found by object name, so the test does not depend on its position or on how the
  // stars are drawn.
  for (QAction *entry : ratings->actions())
    if (entry->objectName() == QStringLiteral("rating.3")) entry->trigger();
  EXPECT_EQ(library().cullStore().state(photos[1].id).rating, 3);
  // The photo was not selected before. Acting on it through its menu also makes it the grid
  // selection.
  EXPECT_EQ(library().gridSelections(), QSet<QString>{photos[1].id});
}

// The filmstrip and the grid of the second display show the grid's menu,
// built by the same builder.
TEST_F(LibraryMenuTest, TheFilmstripAndTheSecondDisplayRightClickToThePhotoMenu) {
  const QList<library::LibraryPhoto> photos = library().navigationPhotos();
  open(photos[0]);
  auto *strip = window_->findChild<library::FilmstripView *>();
  ASSERT_NE(strip, nullptr);
  // The view hands right clicks to this callback. It is checked before use, because calling an
  // empty std::function throws.
  ASSERT_TRUE(strip->onContextMenu);
  // Calls the handler directly with the clicked set, its primary photo and a screen position, so
  // no mouse event is needed. The photo is deliberately not the open one.
  strip->onContextMenu({{photos[2].id}, photos[2].id}, strip->mapToGlobal(QPoint(10, 10)));
  auto *menu = strip->findChild<QMenu *>(QStringLiteral("photoContextMenu"));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->actions().first()->text(), "Open in Develop");
  // Closes the popup so that it does not stay on screen while the second display is opened.
  menu->close();

  action("menu.view.secondDisplay")->trigger();
  auto *second = qobject_cast<library::SecondDisplayView *>(app_->windows().window(QStringLiteral("second-display")));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->windowTitle(), "Photos on Second Display");
  EXPECT_EQ(second->minimumSize(), QSize(480, 360));
  EXPECT_GT(second->width(), 480) << "a new window opens larger than its minimum";
  ASSERT_TRUE(second->grid().onContextMenu);
  second->grid().onContextMenu({{photos[1].id}, photos[1].id}, second->mapToGlobal(QPoint(10, 10)));
  EXPECT_NE(second->findChild<QMenu *>(QStringLiteral("photoContextMenu")), nullptr);
  second->close();
}

TEST_F(LibraryMenuTest, PresentationShowsTheCaptionOverTheCanvas) {
  open(library().navigationPhotos().front());
  auto *layer = window_->findChild<library::PresentationCaptionLayer *>();
  // findChild() also returns hidden widgets: the layer exists from the start and merely is not
  // shown.
  ASSERT_NE(layer, nullptr);
  EXPECT_FALSE(layer->isVisible());
  library().session().viewport().setPresentation(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return layer->isVisible(); }, 30000));
  EXPECT_EQ(layer->microline().accessibleName(), library().session().photoName());
  library().session().viewport().setPresentation(false);
}

TEST_F(LibraryMenuTest, ApplyPresetOffersNoneThenThePresets) {
  open(library().navigationPhotos().front());
  QMenu *presets = menu("menu.develop.applyPreset");
  ASSERT_NE(presets, nullptr);
  ASSERT_TRUE(enabled("menu.develop.applyPreset"));
  // The entries are read after the menu has announced that it will open, without showing it.
  emit presets->aboutToShow();
  ASSERT_FALSE(presets->actions().isEmpty());
  EXPECT_EQ(presets->actions().first()->text(), "None");
  // User presets saved by earlier runs come under their section first.
  const qsizetype mine = library().presetStore().assets().size();
  // One entry for None, then a section header plus the user's presets if there are any, then the
  // library's list. With 2 saved and 10 in the list that makes 1 + 3 + 10 = 14 entries; with none
  // saved the header goes too, which leaves 11.
  EXPECT_EQ(presets->actions().size(), 1 + (mine > 0 ? 1 + mine : 0) + library().presets().size());
}

TEST_F(LibraryMenuTest, ZoomFromLibraryBringsDevelopForward) {
  open(library().navigationPhotos().front());
  library().setModule(WorkspaceModule::Library);
  ASSERT_TRUE(enabled("menu.view.zoomActual"));
  action("menu.view.zoomActual")->trigger();
  EXPECT_EQ(library().module(), WorkspaceModule::Develop);
  // A scale above zero is an explicit zoom, while fitting to the window is stored as 0.
  EXPECT_GT(library().session().viewport().zoomScale(), 0);
  library().setModule(WorkspaceModule::Library);
  ASSERT_TRUE(enabled("menu.view.zoomFit"));
  action("menu.view.zoomFit")->trigger();
  EXPECT_EQ(library().module(), WorkspaceModule::Develop);
  // The return to fit is awaited, whereas the change of module is expected at once.
  EXPECT_TRUE(QTest::qWaitFor([&] { return library().session().viewport().zoomScale() == 0; }, 30000));
}

TEST_F(LibraryMenuTest, ComparisonItemsFollowTheSession) {
  const QList<library::LibraryPhoto> photos = library().navigationPhotos();
  open(photos.front());
  session::EditSession &session = library().session();
  EXPECT_FALSE(enabled("menu.view.referenceCompare"));
  EXPECT_FALSE(enabled("menu.view.clearReference"));
  // Both comparison items depend on a reference being set. Here it is another photo than the open
  // one.
  session.setReference(photos.back().id);
  EXPECT_TRUE(enabled("menu.view.referenceCompare"));
  EXPECT_TRUE(enabled("menu.view.clearReference"));
  action("menu.view.clearReference")->trigger();
  EXPECT_FALSE(session.referencePath().has_value());
  EXPECT_FALSE(enabled("menu.view.clearReference"));

  // Zero is a valid split position and counts as on, while a negative value means no split. The
  // values alternate, so the check mark has to go off and come back.
  for (const auto &[fraction, checked] : {std::pair{0.0, true}, std::pair{-1.0, false}, std::pair{0.5, true}}) {
    session.viewport().setSplitFraction(fraction);
    app_->menuState().refreshNow();
    EXPECT_EQ(action("menu.view.split")->isChecked(), checked) << fraction;
  }
}

TEST_F(LibraryMenuTest, NextPhotoStartsAtTheFirstAndStopsAtTheLast) {
  const QList<library::LibraryPhoto> photos = library().navigationPhotos();
  // Nothing is open yet, so there is no current photo to count from and Next must begin with the
  // first one.
  ASSERT_FALSE(library().session().photoPath().has_value());
  ASSERT_TRUE(enabled("menu.view.nextPhoto"));
  action("menu.view.nextPhoto")->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return library().session().photoPath() == photos.front().id; }, 30000));
  EXPECT_EQ(library().module(), WorkspaceModule::Develop);

  // Next does not wrap around to the start. The 200 ms leave time for a wrong move to show.
  open(photos.back());
  action("menu.view.nextPhoto")->trigger();
  QTest::qWait(200);
  EXPECT_EQ(library().session().photoPath(), photos.back().id);
  // The bare arrow steps back in Develop.
  ASSERT_TRUE(enabled("menu.view.previousPhotoInDevelop"));
  QTest::keyClick(window_, Qt::Key_Left);
  // With four photos this is photos[2], the one before the last.
  EXPECT_TRUE(QTest::qWaitFor([&] { return library().session().photoPath() == photos[photos.size() - 2].id; }, 30000));
}

// D develops the photo selected in the grid, whichever photo was open last.
TEST_F(LibraryMenuTest, DevelopKeyOpensThePhotoSelectedInTheGrid) {
  const QList<library::LibraryPhoto> photos = library().navigationPhotos();
  library().setModule(WorkspaceModule::Library);
  // With no photo open and none selected there is nothing to develop.
  EXPECT_FALSE(enabled("menu.view.develop"));
  QAction *develop = action("menu.view.develop");

  // The item follows the selection without a menu being opened.
  library().handleGridSelect(photos[1].id, library::GridSelectionMode::replace);
  ASSERT_TRUE(QTest::qWaitFor([&] { return develop->isEnabled(); }, 30000));
  QTest::keyClick(window_, Qt::Key_D);
  ASSERT_TRUE(QTest::qWaitFor([&] { return library().session().photoPath() == photos[1].id; }, 30000));
  EXPECT_EQ(library().module(), WorkspaceModule::Develop);

  library().setModule(WorkspaceModule::Library);
  // Photo 1 is still open in the session, so the selection has to win over it.
  library().handleGridSelect(photos[2].id, library::GridSelectionMode::replace);
  QTest::keyClick(window_, Qt::Key_D);
  ASSERT_TRUE(QTest::qWaitFor([&] { return library().session().photoPath() == photos[2].id; }, 30000));
  EXPECT_EQ(library().module(), WorkspaceModule::Develop);

  // The open photo itself, or no selection at all, only brings Develop back.
  for (const bool selected : {true, false}) {
    library().setModule(WorkspaceModule::Library);
    if (!selected) library().deselectAllGrid();
    ASSERT_TRUE(enabled("menu.view.develop")) << selected;
    develop->trigger();
    EXPECT_EQ(library().module(), WorkspaceModule::Develop) << selected;
    QTest::qWait(100);
    EXPECT_EQ(library().session().photoPath(), photos[2].id) << selected;
  }
}

TEST_F(LibraryMenuTest, ExportItemsNeedATargetAndTheLastPresetStillSaved) {
  exporting::ExportController &exports = library().exportController();
  const exporting::ExportPreset web = exports.savePreset(QStringLiteral("Web"));
  exports.savePreset(QStringLiteral("Print"));
  // Print was saved later, but Web is the one applied, and that makes it the last preset.
  exports.applyPreset(web);
  // Nothing selected in the library: no target.
  for (const char *name : {"menu.file.export", "menu.file.exportWithPreset", "menu.file.exportWithLastPreset"}) {
    EXPECT_FALSE(enabled(name)) << name;
  }
  // The title names the preset even while the item is disabled for want of a target.
  EXPECT_EQ(action("menu.file.exportWithLastPreset")->text(), QStringLiteral("Export with \u201CWeb\u201D"));

  selectFirstPhoto();
  for (const char *name : {"menu.file.export", "menu.file.exportWithPreset", "menu.file.exportWithLastPreset"}) {
    EXPECT_TRUE(enabled(name)) << name;
  }
  EXPECT_EQ(titles("menu.file.exportWithPreset"), (QStringList{"Web", "Print"}));
  action("menu.file.export")->trigger();
  // From the library even a single photo is exported as a batch.
  EXPECT_EQ(exports.presentation().kind, exporting::ExportController::Presentation::Kind::Batch);
  ASSERT_EQ(exports.presentation().photos.size(), 1);
  EXPECT_EQ(exports.presentation().photos.front().id, library().folders().photos().front().id);

  // With the last used preset deleted, the item does not fall back to Print: it is disabled and
  // its title becomes general again.
  exports.deletePreset(web);
  EXPECT_FALSE(enabled("menu.file.exportWithLastPreset"));
  EXPECT_EQ(action("menu.file.exportWithLastPreset")->text(), QStringLiteral("Export with Last Preset"));
  EXPECT_EQ(titles("menu.file.exportWithPreset"), (QStringList{"Print"}));
}

TEST_F(LibraryMenuTest, OpenRecentListsTheRecentItemsUntilCleared) {
  library().recentItems().clear();
  EXPECT_FALSE(enabled("menu.file.openRecent"));
  EXPECT_TRUE(titles("menu.file.openRecent").isEmpty());

  // One recorded folder gives three entries: its name, a separator and the command to clear the
  // list.
  library().recentItems().record(QUrl::fromLocalFile(folder_));
  EXPECT_TRUE(enabled("menu.file.openRecent"));
  EXPECT_EQ(titles("menu.file.openRecent"), (QStringList{QFileInfo(folder_).fileName(), "—", "Clear Menu"}));
  // The entry shows just the folder's name, so the tooltip carries the path, with the home folder
  // shortened.
  EXPECT_EQ(menu("menu.file.openRecent")->actions().front()->toolTip(), recentItemHelp(folder_, QDir::homePath()));

  menu("menu.file.openRecent")->actions().back()->trigger();
  EXPECT_TRUE(library().recentItems().items().isEmpty());
  // Read without a refresh: clearing the list must disable the submenu by itself.
  EXPECT_FALSE(menu("menu.file.openRecent")->menuAction()->isEnabled());
}

// The folder chooser answers with a second folder.
// Signed out, the sign-in gate covers the workspace: every command of the
// menus that reaches photos stands aside, its keys do nothing, and the
// Export sheet and the second display go.
TEST_F(LibraryMenuTest, BehindTheSignInGateNoCommandReachesAPhoto) {
  open(library().navigationPhotos().front());
  session::EditSession &session = library().session();
  // Kept for comparison after the sign-out, when no key or menu item may have changed the photo.
  const bridge::EditDoc before = session.doc();
  ASSERT_TRUE(enabled("menu.develop.rotateRight"));
  ASSERT_TRUE(enabled("menu.file.export"));
  // A QPointer turns null when its widget is deleted, so the wait below can tell a destroyed
  // window from a hidden one.
  QPointer<QWidget> second = app_->windows().open(QStringLiteral("second-display"));
  // Opening the second display may take the activation away, so the main window is made active
  // again before its menu is used.
  activate(window_);
  action("menu.file.export")->trigger();
  ASSERT_NE(library().exportController().presentation().kind, exporting::ExportController::Presentation::Kind::None);

  app_->auth().signOut();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window_->workspace()->isVisible(); }, 30000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !second; }, 30000));
  EXPECT_EQ(library().exportController().presentation().kind, exporting::ExportController::Presentation::Kind::None);
  activate(window_);
  app_->menuState().refreshNow(true);
  // Every item stands aside, but the pickers' choices, which are refused.
  const auto grid = [&] {
    return std::tuple{library().gridFilter(), library().gridSort(), library().gridMinimumRating()};
  };
  const auto gridBefore = grid();
  QList<const QMenu *> menus;
  for (const char *name : {"menu.file", "menu.edit", "menu.view", "menu.photo", "menu.develop"})
    menus.append(menu(name));
  // Works through a queue of menus: a submenu is appended when it is met, so nested items are
  // reached without recursion.
  while (!menus.isEmpty()) {
    const QMenu *shown = menus.takeFirst();
    for (QAction *item : shown->actions()) {
      if (item->menu()) {
        menus.append(item->menu());
      } else if (!item->isSeparator() && item->isEnabled()) {
        // An item that is still enabled has to be a picker's choice, recognised by its action
        // group. It is triggered all the same, and the grid values compared after the loop show
        // that the choice was refused.
        EXPECT_NE(item->actionGroup(), nullptr) << shown->title().toStdString() << " › " << item->text().toStdString();
        if (item->actionGroup()) item->trigger();
      }
    }
  }
  EXPECT_EQ(grid(), gridBefore);
  // The keys go to the native window handle, so they take the path of real key presses, shortcut
  // handling included.
  QTest::keyClick(window_->windowHandle(), Qt::Key_BracketRight, Qt::ControlModifier);
  QTest::keyClick(window_->windowHandle(), Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
  QTest::keyClick(window_->windowHandle(), Qt::Key_2, Qt::ControlModifier | Qt::AltModifier);
  // Delivers events still waiting in the queue, so that a delayed effect would be seen by the
  // checks below.
  QCoreApplication::processEvents();
  EXPECT_EQ(session.doc(), before);
  EXPECT_EQ(library().exportController().presentation().kind, exporting::ExportController::Presentation::Kind::None);
  EXPECT_EQ(app_->windows().window(QStringLiteral("second-display")), nullptr);
}

// Answers the folder chooser at once with a fixed folder, so no dialog blocks the test. Warnings
// are dropped.
class ChosenFolder : public library::AddFolderPanel {
 public:
  explicit ChosenFolder(QString path) : path_(std::move(path)) {}
  // A filled optional stands for a confirmed choice, here with a single folder in the list.
  std::optional<QList<QUrl>> chooseFolders() override { return QList<QUrl>{QUrl::fromLocalFile(path_)}; }
  void showWarning(const QString &, const QString &) override {}

 private:
  QString path_;
};

TEST_F(LibraryMenuTest, AddFolderUsesTheWindowsChooser) {
  QTemporaryDir more;
  const QString second = QDir(more.path()).canonicalPath();
  // The replacement has to be in place before the item is triggered, because that is when the
  // window's chooser is asked.
  window_->setAddFolderPanel(std::make_shared<ChosenFolder>(second));
  ASSERT_TRUE(enabled("menu.file.addFolder"));
  action("menu.file.addFolder")->trigger();
  // The folder added in SetUp and this one make two roots. The new folder holds no images and
  // still counts.
  EXPECT_TRUE(QTest::qWaitFor([&] { return library().folders().roots().size() == 2; }, 30000));
}

TEST_F(LibraryMenuTest, SelectAllAndNoneActOnTheGrid) {
  ASSERT_TRUE(enabled("menu.edit.selectAll"));
  action("menu.edit.selectAll")->trigger();
  // All four photos written by SetUp.
  EXPECT_EQ(library().gridSelections().size(), 4);
  ASSERT_TRUE(enabled("menu.edit.selectNone"));
  action("menu.edit.selectNone")->trigger();
  EXPECT_TRUE(library().gridSelections().isEmpty());
}

TEST_F(MenuBarTest, SelectAllWaitsForPhotos) {
  // This test uses the base fixture, which adds no folder, so the grid has nothing to select.
  EXPECT_TRUE(app_->library().folders().photos().isEmpty());
  app_->menuState().refreshNow(true);
  EXPECT_FALSE(action("menu.edit.selectAll")->isEnabled());
  EXPECT_FALSE(action("menu.edit.selectNone")->isEnabled());
}

TEST_F(MenuBarTest, ProofPickersAndInspectorItems) {
  EXPECT_EQ(titles("menu.view.proof"),
            (QStringList{"Off", "Match Display", "—", "sRGB", "Display P3", "Adobe RGB", "ProPhoto RGB"}));
  // Refreshes, then lists the checked entries. Comparing the whole list also shows when a picker
  // has two choices checked at once, or none.
  const auto checkedIn = [&](const char *submenu) {
    app_->menuState().refreshNow(true);
    QStringList checked;
    for (QAction *entry : menu(submenu)->actions())
      if (entry->isChecked()) checked.append(entry->text());
    return checked;
  };
  EXPECT_EQ(checkedIn("menu.view.proof"), QStringList{"Off"});
  // The same choice is made twice: the second time must keep it checked and not switch it off.
  for (int i = 0; i < 2; ++i) menu("menu.view.proof")->actions()[1]->trigger();
  EXPECT_EQ(checkedIn("menu.view.proof"), QStringList{"Match Display"});
  EXPECT_EQ(app_->library().proofMode(), bridge::ProofMode::matchDisplay());

  EXPECT_EQ(titles("menu.view.filter"), (QStringList{"All", "Picks", "Rejects", "Unflagged", "Rated"}));
  EXPECT_EQ(titles("menu.view.sortBy"), (QStringList{"Date", "Rating", "Name", "Sharpness"}));
  EXPECT_EQ(titles("menu.view.minimumRating"), (QStringList{"Any Rating", "\u2605 \u2265 1", "\u2605 \u2265 2",
                                                            "\u2605 \u2265 3", "\u2605 \u2265 4", "\u2605 \u2265 5"}));
  // Entry 0 is the one without a minimum, so the position in the menu equals the number of stars.
  menu("menu.view.minimumRating")->actions()[3]->trigger();
  EXPECT_EQ(app_->library().gridMinimumRating(), 3);
  EXPECT_EQ(checkedIn("menu.view.minimumRating"), QStringList{"\u2605 \u2265 3"});

  // Library: the filmstrip and the inspector are Develop's.
  app_->library().setModule(WorkspaceModule::Library);
  // The setting asks for the filmstrip, yet in Library the item must still be disabled.
  defaults_.setValue(AppStorageKeys::filmstripShown, true);
  app_->menuState().refreshNow(true);
  EXPECT_FALSE(action("menu.view.filmstrip")->isEnabled());
  EXPECT_FALSE(action("menu.view.floatInspector")->isEnabled());
  app_->library().setModule(WorkspaceModule::Develop);
  // The item is checked only for the exact stored word "floating", so a capital letter or another
  // word leaves it unchecked.
  for (const char *stored : {"Floating", "docked", ""}) {
    defaults_.setValue(AppStorageKeys::inspectorPresentation, QString::fromLatin1(stored));
    app_->menuState().refreshNow(true);
    EXPECT_FALSE(action("menu.view.floatInspector")->isChecked()) << stored;
  }
  ASSERT_TRUE(action("menu.view.floatInspector")->isEnabled());
  action("menu.view.floatInspector")->trigger();
  EXPECT_EQ(defaults_.text(AppStorageKeys::inspectorPresentation), "floating");

  // No library focused: the pickers show their first choice and drop new ones.
  activate(app_->windows().open(QStringLiteral("about")));
  for (const char *name : {"menu.photo.pick", "menu.photo.rating5", "menu.photo.autoAdvance", "menu.photo.reveal"}) {
    EXPECT_FALSE(enabled(name)) << name;
  }
  // The library still holds a minimum of 3, but with another window active the picker shows its
  // first entry. The proof menu, which is disabled, shows no check mark at all.
  EXPECT_EQ(checkedIn("menu.view.minimumRating"), QStringList{"Any Rating"});
  EXPECT_EQ(checkedIn("menu.view.proof"), QStringList{});
  EXPECT_FALSE(menu("menu.view.proof")->menuAction()->isEnabled());
  // The choice of two stars is dropped, and the library keeps its 3.
  menu("menu.view.minimumRating")->actions()[2]->trigger();
  EXPECT_EQ(app_->library().gridMinimumRating(), 3);
}

TEST(MenuTitles, RecentItemsShowTheHomeFolderAsATilde) {
  // The home folder must match whole path components: /home/anna is not inside /home/ann. A slash
  // at the end of the home path makes no difference, and a home of "/" shortens nothing.
  const struct {
    const char *path, *home, *help;
  } cases[] = {
      {"/home/ann/Pictures/Trip", "/home/ann", "~/Pictures/Trip"},
      {"/home/ann", "/home/ann", "~"},
      {"/home/anna/Trip", "/home/ann", "/home/anna/Trip"},
      {"/srv/photos", "/home/ann/", "/srv/photos"},
      {"/home/ann/Trip", "/home/ann/", "~/Trip"},
      {"/srv/photos", "/", "/srv/photos"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(recentItemHelp(QString::fromUtf8(c.path), QString::fromUtf8(c.home)), QString::fromUtf8(c.help))
        << c.path;
  }
}

TEST(MenuTitles, ExportAndAccountItems) {
  // The preset's name is set in typographic quotes, written as escapes here. Without a preset or
  // an account, the titles fall back to their plain forms.
  EXPECT_EQ(exportLastPresetTitle(QStringLiteral("Web")), QStringLiteral("Export with \u201CWeb\u201D"));
  EXPECT_EQ(exportLastPresetTitle(std::nullopt), "Export with Last Preset");
  EXPECT_EQ(signOutTitle(QStringLiteral("a@b.c")), "Sign Out (a@b.c)");
  EXPECT_EQ(signOutTitle(std::nullopt), "Sign Out");
}

}  // namespace
}  // namespace vornel::shell
