/*
 * Runs the application object and its main window against a temporary settings file and an
 * in-memory keyring, and checks what shows and when. The tests follow a launch from the stored
 * session, through the gate or the workspace, to the quit hook and sign-out. Others cover the
 * window registry, background settling, the focus context and the window's slots. Launch work may
 * finish after launch() returns, so visibility is often polled with a timeout while events run.
 */
#include <gtest/gtest.h>

#include "../../account/memory_keychain_backend.h"
#include "signed_in_app.h"
#include "basics/app_defaults.h"
#include "shell/models/focus_context.h"
#include "shell/views/main_window.h"
#include "shell/views/vornel_app.h"
#include "shell/views/window_registry.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QSemaphore>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>

namespace vornel::shell {
namespace {

// Prepares a signed-in state in the keyring before a test and closes it down afterwards. The
// application is a local of the test body, so it is gone before TearDown runs.
class VornelAppTest : public ::testing::Test {
 protected:
  void SetUp() override { test::prepareSignedInApp(keyring_); }
  void TearDown() override { test::closeSignedInApp(); }

  QTemporaryDir dir_;
  // Declared after dir_ because its initialiser takes a path from it; members are built in the
  // order of declaration.
  AppDefaults defaults_{dir_.filePath(QStringLiteral("settings.json"))};
  account::MemoryKeychainBackend keyring_;
};

TEST_F(VornelAppTest, MainWindowIsTitledVornelAndShowsTheChosenModule) {
  VornelApp app(defaults_, keyring_);
  app.launch({});
  MainWindow *window = app.mainWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 30000));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Vornel"));
  EXPECT_GE(window->centralWidget()->width(), 1100);
  EXPECT_GE(window->centralWidget()->height(), 680);
  // The settings file starts out empty, so the first launch brings the count to 1.
  EXPECT_EQ(defaults_.integer(AppStorageKeys::launchCount), 1);

  QWidget *library = window->findChild<QWidget *>(QStringLiteral("workspace.library"));
  QWidget *develop = window->findChild<QWidget *>(QStringLiteral("workspace.develop"));
  ASSERT_TRUE(library && develop);
  // The window can be exposed before the workspace replaces what covers it, so the library view is
  // waited for separately.
  ASSERT_TRUE(QTest::qWaitFor([&] { return library->isVisible(); }, 30000));
  EXPECT_FALSE(develop->isVisible());
  auto *developView = new QLabel(QStringLiteral("develop view"));
  window->setWorkspaceView(WorkspaceModule::Develop, developView);
  window->showModule(WorkspaceModule::Develop);
  EXPECT_TRUE(develop->isVisible());
  EXPECT_TRUE(developView->isVisible());
  EXPECT_FALSE(library->isVisible());
}

TEST_F(VornelAppTest, WithoutASessionTheGateCoversTheWindow) {
  // Emptied before the application is built, so the launch finds no stored session.
  keyring_.items.clear();
  VornelApp app(defaults_, keyring_);
  app.launch({});
  MainWindow *window = app.mainWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 30000));
  QWidget *gate = window->findChild<QWidget *>(QStringLiteral("account.gate"));
  ASSERT_NE(gate, nullptr);
  EXPECT_TRUE(gate->isVisible());
  // The workspace widgets exist behind the gate; they are only hidden. Checking that they can be
  // found would therefore prove nothing.
  EXPECT_FALSE(window->findChild<QWidget *>(QStringLiteral("workspace.library"))->isVisible());
  EXPECT_NE(window->findChild<QWidget *>(QStringLiteral("account.gate.provider.apple")), nullptr);
}

TEST_F(VornelAppTest, OpeningAnOpenWindowRaisesTheSameOne) {
  VornelApp app(defaults_, keyring_);
  int built = 0;
  // The factory hands back a bare QWidget, so the title checked below must come from the registry.
  app.windows().setFactory(QStringLiteral("about"), [&] {
    ++built;
    return new QWidget;
  });
  QWidget *first = app.windows().open(QStringLiteral("about"));
  QWidget *second = app.windows().open(QStringLiteral("about"));
  EXPECT_EQ(first, second);
  EXPECT_EQ(built, 1);
  EXPECT_EQ(first->windowTitle(), QStringLiteral("About Vornel"));
  EXPECT_EQ(app.windows().open(QStringLiteral("no-such-window")), nullptr);

  QPointer<QWidget> closed = first;
  first->close();
  // Closing deletes the window through a deferred delete event. No event loop runs here, so that
  // event is delivered by hand; without this the pointer would still be set.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(closed.isNull());
  EXPECT_NE(app.windows().open(QStringLiteral("about")), nullptr);
  // The registry forgot the closed window, so opening it again called the factory a second time.
  EXPECT_EQ(built, 2);
}

TEST_F(VornelAppTest, ClosingTheMainWindowAsksTheQuitHook) {
  VornelApp app(defaults_, keyring_);
  app.launch({});
  QPointer<MainWindow> window = app.mainWindow();
  int asked = 0;
  app.delegate().setConfirmTerminate([&] {
    ++asked;
    return TerminateReply::Cancel;
  });
  // A Cancel answer makes close() return false and leaves the window showing; the Now answer
  // further down lets the same call through.
  EXPECT_FALSE(window->close());
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(window->isVisible());

  app.delegate().setConfirmTerminate([&] {
    ++asked;
    return TerminateReply::Now;
  });
  EXPECT_TRUE(window->close());
  EXPECT_EQ(asked, 2);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
}

// The launch settles what earlier runs left half rewritten behind the
// window, which shows meanwhile; each photo put right reaches the library
// store on the interface thread.
TEST_F(VornelAppTest, LaunchSettlesWhatEarlierRunsLeftBehindTheWindow) {
  // The semaphores keep the two threads in step: entered says the settling has begun, proceed lets
  // it go on, finished says its report was made. They stand before the application, as do the flag
  // and the listener, so they outlive it.
  QSemaphore entered, proceed, finished;
  // Starts as true, so the check for false passes only after the settling has run on another
  // thread. It is written before entered is released, which makes it ready to read once entered is
  // acquired.
  std::atomic<bool> onInterfaceThread = true;
  library::LibraryStore::Seams seams = VornelApp::desktopSeams();
  // Set as the store is made, before the settling starts.
  library::BackupSettling::PutRight told;
  seams.listenForPhotosPutRight = [&](library::BackupSettling::PutRight listener) { told = std::move(listener); };
  seams.settleBackupsLeft = [&] {
    onInterfaceThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    entered.release();
    // On the interface thread it would wait for a word that never comes.
    proceed.tryAcquire(1, 5000);
    told(QStringLiteral("/photos/a.jpg"));
    finished.release();
  };
  VornelApp app(defaults_, keyring_, std::move(seams));
  QStringList putRight;
  QObject::connect(&app.library(), &library::LibraryStore::photoFilePutRight,
                   [&](const QString &path) { putRight.append(path); });
  app.launch({});
  // This blocks without running events, so the settling must have been started by launch() itself.
  ASSERT_TRUE(entered.tryAcquire(1, 30000));
  EXPECT_FALSE(onInterfaceThread);
  // The settling is still held at proceed here, so the window has to show without waiting for it.
  EXPECT_TRUE(QTest::qWaitForWindowExposed(app.mainWindow(), 30000));
  proceed.release();
  ASSERT_TRUE(finished.tryAcquire(1, 30000));
  // Unlike the semaphore waits, this one runs events, which a report handed over from the other
  // thread needs in order to arrive.
  EXPECT_TRUE(QTest::qWaitFor([&] { return putRight == QStringList{QStringLiteral("/photos/a.jpg")}; }, 30000));
}

// The sign-in gate takes the callbacks as soon as the window shows; photos
// wait until the workspace shows and takes them.
TEST_F(VornelAppTest, LaunchTextsWaitForTheViewThatTakesThem) {
  VornelApp app(defaults_, keyring_);
  app.launch({QStringLiteral("/photos/a.jpg"), QStringLiteral("vornel://auth/callback")});
  // Draining also empties the buffer, so an empty answer shows that a view had already taken the
  // text.
  EXPECT_TRUE(app.delegate().drainBufferedAuthURLs().isEmpty());
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.mainWindow()->workspace()->isVisible(); }, 30000));
  // Drained only after the workspace shows. An earlier call would take the photo path away from
  // the view that is meant to get it.
  EXPECT_TRUE(app.delegate().drainBufferedOpenURLs().isEmpty());
}

// The account item names the signed-in user, signs out and leaves the menu
// with the session.
TEST_F(VornelAppTest, AccountItemSignsOutAndLeavesWithTheSession) {
  // A session without an email gives the bare title, with no empty brackets.
  const struct {
    std::optional<QString> email;
    QString title;
  } cases[] = {{QStringLiteral("a@b.c"), QStringLiteral("Sign Out (a@b.c)")},
               {std::nullopt, QStringLiteral("Sign Out")}};
  for (const auto &c : cases) {
    const account::AuthSession session{QStringLiteral("at"),
                                       QStringLiteral("rt"),
                                       QDateTime::currentDateTimeUtc().addSecs(3600),
                                       QStringLiteral("u"),
                                       c.email,
                                       QStringLiteral("google"),
                                       QDateTime::currentDateTimeUtc()};
    // Stored before the application is built, so that this pass launches with this session. It
    // expires 3600 seconds from now and is still valid during the test. The sign-out removes it
    // again, and the next pass stores its own.
    account::Keychain(keyring_).set(session.toJson(), QStringLiteral("session"));
    VornelApp app(defaults_, keyring_);
    app.launch({});
    MainWindow *window = app.mainWindow();
    QAction *item = window->findChild<QAction *>(QStringLiteral("menu.vornel.signOut"));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isVisible());
    EXPECT_EQ(item->text(), c.title);
    // trigger() calls the handlers directly, so the session, the item and the keyring entry are
    // checked at once; only the gate is waited for.
    item->trigger();
    EXPECT_FALSE(app.auth().isSignedIn());
    EXPECT_FALSE(item->isVisible());
    EXPECT_FALSE(keyring_.items.contains({account::Keychain::service(), QStringLiteral("session")}));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return window->findChild<QWidget *>(QStringLiteral("account.gate"))->isVisible(); }, 30000));
    // Ends this pass's window while its application still lives. Deleting sends no close event, so
    // the quit hook is not asked as it would be by close().
    delete window;
  }
}

// Moves the focus through widgets that do and do not edit text and checks both the state and the
// number of change signals. A read-only line edit does not count as editing, a spin box does, and
// a custom widget opts in through its "editsText" property.
TEST(FocusContext, FollowsEditableTextWidgets) {
  QWidget window;
  auto *line = new QLineEdit(&window);
  auto *readOnly = new QLineEdit(&window);
  readOnly->setReadOnly(true);
  auto *spin = new QSpinBox(&window);
  auto *custom = new QWidget(&window);
  custom->setFocusPolicy(Qt::StrongFocus);
  custom->setProperty("editsText", true);
  auto *plain = new QWidget(&window);
  plain->setFocusPolicy(Qt::StrongFocus);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 30000));
  // Puts the focus on a widget without text before the context is made, since a newly active
  // window may have focused the line edit. The context thus starts at false.
  plain->setFocus();
  QCoreApplication::processEvents();

  FocusContext context;
  EXPECT_FALSE(context.isEditingText());
  QSignalSpy changes(&context, &FocusContext::isEditingTextChanged);
  struct Step {
    QWidget *focus;
    bool editing;
  } steps[] = {{line, true}, {plain, false}, {readOnly, false}, {spin, true}, {custom, true}, {plain, false}};
  for (const Step &step : steps) {
    step.focus->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(context.isEditingText(), step.editing) << step.focus->metaObject()->className();
  }
  // The signal marks changes of state, not of focus. From false the steps give true, false, false,
  // true, true, false; the third and fifth change nothing, which leaves 4.
  EXPECT_EQ(changes.count(), 4);
}

}  // namespace
}  // namespace vornel::shell

namespace vornel::shell {
namespace {

// Checks that a slot needs both content and permission to show, and that the sidebar follows the
// module.
TEST(MainWindowSlots, EmptySlotsStayHiddenAndEachModuleKeepsItsSidebar) {
  MainWindow window;
  window.show();
  QWidget *toolbarSlot = window.findChild<QWidget *>(QStringLiteral("workspace.toolbarSlot"));
  QWidget *filmstripSlot = window.findChild<QWidget *>(QStringLiteral("workspace.filmstripSlot"));
  // Asked for while the slot is empty, this shows nothing yet, but it is remembered: the filmstrip
  // appears below as soon as its widget is set.
  window.setFilmstripVisible(true);
  EXPECT_FALSE(toolbarSlot->isVisible());
  EXPECT_FALSE(filmstripSlot->isVisible());

  window.setToolbar(new QLabel(QStringLiteral("toolbar")));
  window.setFilmstrip(new QLabel(QStringLiteral("filmstrip")));
  EXPECT_TRUE(toolbarSlot->isVisible());
  EXPECT_TRUE(filmstripSlot->isVisible());
  window.setToolbarVisible(false);
  window.setFilmstripVisible(false);
  EXPECT_FALSE(toolbarSlot->isVisible());
  EXPECT_FALSE(filmstripSlot->isVisible());

  EXPECT_FALSE(window.hasSidebar(WorkspaceModule::Develop));
  auto *librarySidebar = new QLabel(QStringLiteral("library sidebar"));
  auto *developSidebar = new QLabel(QStringLiteral("develop panel"));
  // Set without naming a module, this sidebar shows with the one the window starts in and gives
  // way once Develop is shown.
  window.setSidebar(librarySidebar);
  window.setSidebar(WorkspaceModule::Develop, developSidebar);
  // A widget counts as visible only if its parents are, so the column is shown before the sidebars
  // in it are checked.
  window.sidebarColumn()->show();
  EXPECT_TRUE(librarySidebar->isVisible());
  window.showModule(WorkspaceModule::Develop);
  EXPECT_TRUE(developSidebar->isVisible());
  EXPECT_FALSE(librarySidebar->isVisible());
}

}  // namespace
}  // namespace vornel::shell
