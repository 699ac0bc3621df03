/*
 * Runs the whole application in-process and checks how its main window follows the library store,
 * the viewport state and the stored settings. A test usually sets its settings first, calls
 * launch(), changes state through the store or through simulated input, then waits for the widgets
 * to catch up. Settings written before launch() are the ones the new application starts from.
 * Tests that enter a blocking loop, such as exec() or an alert, queue their input beforehand so
 * that it runs inside that loop. The last test needs no application and calls the quit question
 * directly.
 */
#include <gtest/gtest.h>

#include "../../account/memory_keychain_backend.h"
#include "session/edit_session.h"
#include "session/viewport_state.h"
#include "signed_in_app.h"
#include "export/controller/export_controller.h"
#include "bridge/mock_engine.h"
#include "export/controller/export_dialogs.h"
#include "export/views/export_sheet.h"
#include "kit/toast_center.h"
#include "kit/toast_kind.h"
#include "kit/views/buttons.h"
#include "kit/views/theme.h"
#include "library/store/library_store.h"
#include "library/views/library_grid.h"
#include "library/views/library_grid_view.h"
#include "library/views/sync_scope_sheet.h"
#include "basics/app_defaults.h"
#include "shell/models/focus_context.h"
#include "shell/views/launch_cover.h"
#include "shell/views/main_window.h"
#include "shell/views/presentation_bridge.h"
#include "shell/views/root_view.h"
#include "shell/views/vornel_app.h"

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace vornel::shell {
namespace {

// The real application, signed in (the offline grace of a session verified
// just now), over a mock engine and settings in a temporary file that the
// whole program reads.
class RootViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::prepareSignedInApp(keyring_);
    // Replaces the store the whole process reads with one in this test's own folder. It must
    // happen before launch(), which hands defaults() to the application.
    AppDefaults::setStore(std::make_unique<AppDefaults>(dir_.filePath(QStringLiteral("settings.json"))));
    // Layout changes jump, unless a test asks for motion.
    defaults().setValue(AppStorageKeys::reduceMotion, true);
  }
  void TearDown() override {
    // The application goes first, while the sign-in set up for it is still in place.
    app_.reset();
    test::closeSignedInApp();
  }

  static AppDefaults &defaults() { return AppDefaults::store(); }

  // a.jpg and b.jpg, small plain pictures, in `folder`.
  static bool saveTwoPhotos(const QTemporaryDir &folder) {
    for (const char *name : {"a.jpg", "b.jpg"}) {
      QImage image(64, 48, QImage::Format_RGB32);
      image.fill(Qt::darkCyan);
      // Stops at the first picture that cannot be written, so callers can assert on the result
      // before they launch.
      if (!image.save(folder.filePath(QString::fromLatin1(name)))) return false;
    }
    return true;
  }

  // Launches with these texts, the sidebars filled with stand-ins.
  MainWindow &launch(const QStringList &texts = {}) {
    // The new application is built before the assignment destroys an old one, so a test that
    // launches twice resets app_ in between to keep the two from overlapping.
    app_ = std::make_unique<VornelApp>(defaults(), keyring_);
    app_->launch(texts);
    MainWindow *window = app_->mainWindow();
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and this function
    // must return a window.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window, 30000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->workspace()->isVisible(); }, 30000));
    window->setSidebar(WorkspaceModule::Library, new QLabel(QStringLiteral("library sidebar")));
    window->setSidebar(WorkspaceModule::Develop, new QLabel(QStringLiteral("develop panel")));
    relayout();
    return *window;
  }
  library::LibraryStore &library() { return app_->library(); }
  session::ViewportState &viewport() { return library().session().viewport(); }
  RootView &root() { return *app_->mainWindow()->findChild<RootView *>(); }
  bool columnShown() {
    // Runs the pending events first, so that a layout change queued by a module switch or a toggle
    // has been applied before the column is looked at.
    QCoreApplication::processEvents();
    return app_->mainWindow()->sidebarColumn()->isVisible();
  }
  void relayout() {
    library().pokeForProbe();
    QCoreApplication::processEvents();
  }

  // app_ is declared last and so destroyed first, before the keyring and the settings folder it
  // works with.
  QTemporaryDir dir_;
  account::MemoryKeychainBackend keyring_;
  std::unique_ptr<VornelApp> app_;
};

TEST_F(RootViewTest, FirstLaunchShowsTheLibrarySidebarAndNotDevelops) {
  launch();
  EXPECT_TRUE(columnShown());
  library().setModule(WorkspaceModule::Develop);
  // With nothing stored, Develop's sidebar starts closed while Library's starts open. Tests that
  // need it open set developSidebarOpen before launching.
  EXPECT_FALSE(columnShown());
  EXPECT_TRUE(app_->mainWindow()->workspaceArea(WorkspaceModule::Develop)->isVisible());
  library().setModule(WorkspaceModule::Library);
  EXPECT_TRUE(columnShown());
}

TEST_F(RootViewTest, EachEntryIntoLibraryMakesAFreshPane) {
  defaults().setValue(AppStorageKeys::defaultThumbnailSize, 200.0);
  MainWindow &window = launch();
  // Looks the pane up afresh on each call, since the object changes between visits and there is
  // none while Develop is shown.
  const auto pane = [&] {
    return window.workspaceArea(WorkspaceModule::Library)->findChild<library::LibraryGridView *>();
  };
  // Turns null when the pane is deleted, which is how the wait below notices that it is gone.
  QPointer<library::LibraryGridView> first = pane();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->thumbSize(), 200);
  auto *slider = first->findChild<QSlider *>(QStringLiteral("library.toolbar.thumbSize"));
  ASSERT_TRUE(slider);
  // Moves this pane from 200 to 250 but leaves the stored 200 alone, so the last check can tell a
  // fresh seed from a remembered size.
  slider->setValue(250);
  ASSERT_EQ(first->thumbSize(), 250);

  library().setModule(WorkspaceModule::Develop);
  // The pane goes with the module; nothing of it runs behind Develop.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !first; }, 30000));
  EXPECT_FALSE(pane());
  library().setModule(WorkspaceModule::Library);
  EXPECT_TRUE(QTest::qWaitFor([&] { return pane() != nullptr; }, 30000));
  ASSERT_TRUE(pane());
  EXPECT_TRUE(pane()->isVisible());
  // Seeded again from the settings, not from the last visit's slider.
  EXPECT_EQ(pane()->thumbSize(), 200);
}

TEST_F(RootViewTest, CanvasOnlyAndPresentationHideTheColumnAndLeaveTheFlagsAlone) {
  // Both are stored as open so that the column and the filmstrip are there to be hidden; otherwise
  // the checks inside the loop would prove nothing.
  defaults().setValue(AppStorageKeys::developSidebarOpen, true);
  defaults().setValue(AppStorageKeys::filmstripShown, true);
  MainWindow &window = launch();
  window.setFilmstrip(new QLabel(QStringLiteral("filmstrip")));
  QWidget *filmstrip = window.findChild<QWidget *>(QStringLiteral("workspace.filmstripSlot"));
  library().setModule(WorkspaceModule::Develop);
  EXPECT_TRUE(columnShown());
  EXPECT_TRUE(filmstrip->isVisible());
  // Pointers to the two setters, so both modes go through the same on and off steps.
  for (auto mode : {&session::ViewportState::setCanvasOnly, &session::ViewportState::setPresentation}) {
    (viewport().*mode)(true);
    EXPECT_FALSE(columnShown());
    EXPECT_FALSE(filmstrip->isVisible());
    // A toggle meanwhile is the user's and is kept for later.
    (viewport().*mode)(false);
    EXPECT_TRUE(columnShown());
    EXPECT_TRUE(filmstrip->isVisible());
  }
  // Hiding was temporary: had either mode written the flags, the sidebars would now be recorded as
  // closed.
  EXPECT_TRUE(defaults().truth(AppStorageKeys::developSidebarOpen));
  EXPECT_TRUE(root().sidebarState().isOpen(WorkspaceModule::Library));
}

TEST_F(RootViewTest, TheSidebarCommandFlipsTheShownModulesSidebar) {
  launch();
  // Each module has its own flag. Library goes from open to closed, Develop from closed to open,
  // and on the way back Library is still closed.
  library().requestSidebarToggle();
  EXPECT_FALSE(columnShown());
  library().setModule(WorkspaceModule::Develop);
  library().requestSidebarToggle();
  EXPECT_TRUE(columnShown());
  EXPECT_TRUE(defaults().truth(AppStorageKeys::developSidebarOpen));
  library().setModule(WorkspaceModule::Library);
  EXPECT_FALSE(columnShown());
}

TEST_F(RootViewTest, TheColumnSlidesWithTheSurfaceMotion) {
  // Undoes the fixture's setting before launch, so the column really animates and the checks must
  // wait instead of reading the result at once.
  defaults().setValue(AppStorageKeys::reduceMotion, false);
  MainWindow &window = launch();
  QWidget *column = window.sidebarColumn();
  ASSERT_TRUE(QTest::qWaitFor([&] { return column->isVisible() && column->width() > 0; }, 30000));
  library().requestSidebarToggle();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !column->isVisible(); }, 30000));
  // The limit must be in place again once the slide is over, or the splitter could later make the
  // column narrower than allowed.
  EXPECT_EQ(column->minimumWidth(), SidebarGeometry::minWidth);
  library().requestSidebarToggle();
  // The column is visible from early in the slide, so the wait also asks for the width; the stream
  // prints the width reached if it fails.
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return column->isVisible() && column->width() >= SidebarGeometry::minWidth; }, 30000))
      << column->width();
}

TEST_F(RootViewTest, DraggingTheColumnShutInDevelopLastsToTheNextLaunch) {
  defaults().setValue(AppStorageKeys::developSidebarOpen, true);
  MainWindow &window = launch();
  library().setModule(WorkspaceModule::Develop);
  ASSERT_TRUE(columnShown());
  // QSplitter puts handle(i) before widget i, so handle 1 is the one between the column and the
  // content; handle 0 is never shown.
  QSplitterHandle *handle = window.splitter()->handle(1);
  const QPoint grip = handle->rect().center();
  QTest::mousePress(handle, Qt::LeftButton, {}, grip);
  // The column is at most 320 wide, so a drag of 400 to the left passes its left edge and
  // collapses it instead of stopping at the minimum.
  QTest::mouseMove(handle, grip - QPoint(400, 0));
  QTest::mouseRelease(handle, Qt::LeftButton, {}, grip - QPoint(400, 0));
  EXPECT_EQ(window.splitter()->sizes().value(0), 0);
  // The drag itself writes the stored flag, with no command involved, and the next launch reads
  // that flag.
  EXPECT_FALSE(defaults().truth(AppStorageKeys::developSidebarOpen));
  EXPECT_FALSE(root().sidebarColumnShown());
}

TEST_F(RootViewTest, TheColumnsKeepTheirLimits) {
  MainWindow &window = launch();
  // Wide enough for both requests below, which each add up to 2400. The column then gets 320
  // instead of 1000, and 180 instead of 100, because of its limits and not for lack of room.
  window.resize(2400, 900);
  QCoreApplication::processEvents();
  QSplitter *split = window.splitter();
  split->setSizes({1000, 1400});
  EXPECT_EQ(split->widget(0)->width(), 320);
  split->setSizes({100, 2300});
  EXPECT_EQ(split->widget(0)->width(), 180);
  EXPECT_GE(split->widget(1)->minimumWidth(), 720);
  EXPECT_GE(window.workspace()->minimumWidth(), 1100);
  EXPECT_GE(window.workspace()->minimumHeight(), 680);
}

TEST_F(RootViewTest, HandedOverFilesOpenOnceAndWebAddressesNever) {
  QTemporaryDir photos;
  // Roots are compared by exact address, and a temporary folder's path can run through a symbolic
  // link, so the resolved form is used.
  const QString folder = QDir(photos.path()).canonicalPath();
  // The address has the path /home, a real folder on many systems. If the host were dropped and
  // the path opened, that folder would turn up as a root, which the check below rules out.
  launch({QStringLiteral("https://example.com/home"), folder});
  auto isRoot = [&](const QString &path) {
    for (const library::FolderItem &root : library().folders().roots())
      if (root.url == QUrl::fromLocalFile(path)) return true;
    return false;
  };
  EXPECT_TRUE(QTest::qWaitFor([&] { return isRoot(folder); }, 30000));
  EXPECT_FALSE(isRoot(QStringLiteral("/home")));
  // Nothing is left in the buffer, so the folder handed over at launch cannot be opened a second
  // time from there.
  EXPECT_TRUE(app_->delegate().drainBufferedOpenURLs().isEmpty());
  EXPECT_EQ(library().statusMessage(), QStringLiteral("Added folder to library"));

  // A later one comes through the delegate's announcement.
  QTemporaryDir more;
  const QString second = QDir(more.path()).canonicalPath();
  // The application is already running here, so this takes the later route and not the launch
  // arguments; /tmp plays the part /home played above.
  app_->delegate().openTexts({QStringLiteral("https://example.com/tmp"), second}, QDir::currentPath());
  EXPECT_TRUE(QTest::qWaitFor([&] { return isRoot(second); }, 30000));
  EXPECT_FALSE(isRoot(QStringLiteral("/tmp")));
}

TEST_F(RootViewTest, TheLibraryShowsItsPhotosOrTheInvitationToAddAFolder) {
  MainWindow &empty = launch();
  QWidget *addFolder = empty.findChild<QWidget *>(QStringLiteral("library.addFolder"));
  ASSERT_NE(addFolder, nullptr);
  EXPECT_TRUE(addFolder->isVisible());
  // The first application must be gone before the second starts. `empty` and `addFolder` dangle
  // from here on.
  app_.reset();

  QTemporaryDir photos;
  ASSERT_TRUE(saveTwoPhotos(photos));
  MainWindow &window = launch({photos.path()});
  auto *grid = window.findChild<library::LibraryGrid *>();
  ASSERT_NE(grid, nullptr);
  // Photos are listed after the launch returns, so the test waits until both have a cell.
  EXPECT_TRUE(QTest::qWaitFor([&] { return grid->isVisible() && grid->visibleCells().size() == 2; }, 30000));
}

TEST_F(RootViewTest, FileExportShowsTheSheetForTheSelectionUntilItIsDismissed) {
  QTemporaryDir photos;
  ASSERT_TRUE(saveTwoPhotos(photos));
  MainWindow &window = launch({photos.path()});
  ASSERT_TRUE(QTest::qWaitFor([&] { return library().folders().photos().size() == 2; }, 30000));
  // The menus act on the active window's store, so the export item could not become enabled
  // without this.
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 30000));
  auto *exportItem = window.menuBar()->findChild<QAction *>(QStringLiteral("menu.file.export"));
  ASSERT_NE(exportItem, nullptr);
  // Refreshed by hand, so the check does not depend on when the menus would next update. With
  // nothing selected the item is off.
  app_->menuState().refreshNow(true);
  EXPECT_FALSE(exportItem->isEnabled());

  library().selectAllGrid();
  // The selection has changed since the last refresh, so the item is brought up to date before it
  // is read.
  app_->menuState().refreshNow(true);
  ASSERT_TRUE(exportItem->isEnabled());
  exportItem->trigger();
  exporting::ExportSheet *sheet = root().exportSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
  EXPECT_EQ(sheet->findChild<QLabel *>(QStringLiteral("export.title"))->text(), "Export 2 Photos");

  QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
  // Closing the sheet has to clear the request in the controller as well as the widget; both are
  // checked without waiting.
  EXPECT_EQ(library().exportController().presentation().kind, exporting::ExportController::Presentation::Kind::None);
  EXPECT_EQ(root().exportSheet(), nullptr);
}

// The menus stand aside while the modal sheet is up; the export command's
// keys in the sheet present it afresh for what is now selected.
TEST_F(RootViewTest, TheExportKeysInTheSheetPresentItAfresh) {
  QTemporaryDir photos;
  ASSERT_TRUE(saveTwoPhotos(photos));
  launch({photos.path()});
  ASSERT_TRUE(QTest::qWaitFor([&] { return library().folders().photos().size() == 2; }, 30000));
  // Presented for one photo through the store, so that the count can be seen to go from 1 to 2
  // when the keys are pressed.
  library().presentExport(QSet<QString>{library().folders().photos().first().id});
  exporting::ExportSheet *sheet = root().exportSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->findChild<QLabel *>(QStringLiteral("export.title"))->text(), "Export 1 Photo");
  sheet->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(sheet, 30000));

  library().selectAllGrid();
  // Sent to the QWindow and not to a widget, so the key takes the route of platform input,
  // shortcut handling included.
  QTest::keyClick(sheet->windowHandle(), Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(library().exportController().batchCount(), 2);
  // The same sheet object is filled again; no second one is stacked on it.
  EXPECT_EQ(root().exportSheet(), sheet);
  EXPECT_EQ(sheet->findChild<QLabel *>(QStringLiteral("export.title"))->text(), "Export 2 Photos");
}

// While the modal sheet is up, Escape answers the sheet's Cancel, and
// Ctrl+Q still quits.
TEST_F(RootViewTest, EscapeAndQuitReachThroughTheExportSheet) {
  QTemporaryDir photos;
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  ASSERT_TRUE(image.save(photos.filePath(QStringLiteral("a.jpg"))));
  launch({photos.path()});
  ASSERT_TRUE(QTest::qWaitFor([&] { return library().folders().photos().size() == 1; }, 30000));
  int asked = 0;
  // Stands in for the question put to the user. It agrees at once and counts how often it was
  // asked.
  app_->delegate().setConfirmTerminate([&asked] {
    ++asked;
    return TerminateReply::Now;
  });
  // Called twice, because the Escape in the first half dismisses the sheet and the quit half needs
  // one showing again.
  const auto presentSheet = [&] {
    library().presentExport(QSet<QString>{library().folders().photos().first().id});
    exporting::ExportSheet *sheet = root().exportSheet();
    EXPECT_NE(sheet, nullptr);
    sheet->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(sheet, 30000));
    return sheet;
  };

  QTest::keyClick(presentSheet()->windowHandle(), Qt::Key_Escape);
  EXPECT_EQ(library().exportController().presentation().kind, exporting::ExportController::Presentation::Kind::None);

  QWindow *sheet = presentSheet()->windowHandle();
  QTimer giveUp;
  giveUp.setSingleShot(true);
  // If the quit never comes, this ends the loop with 1, so the test fails at the exec() check
  // instead of hanging.
  QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  giveUp.start(60000);
  // Queued before exec() so that it runs inside that loop. With the sheet's window as context, it
  // is dropped if the window goes first.
  QTimer::singleShot(0, sheet, [sheet] { QTest::keyClick(sheet, Qt::Key_Q, Qt::ControlModifier); });
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(app_->mainWindow()->isVisible());
}

// The folder the user would choose for an export.
class ChosenExportFolder : public exporting::ExportDialogs {
 public:
  explicit ChosenExportFolder(QString folder) : folder_(std::move(folder)) {}
  // A batch export here needs only a folder, so the other two questions get an empty answer.
  std::optional<QString> chooseSaveFile(const QString &, const QString &, const QString &) override { return {}; }
  std::optional<QString> chooseFolder(const QString &, const QString &) override { return folder_; }
  std::optional<QString> askName(const QString &, const QString &, const QString &, QSize) override { return {}; }

 private:
  QString folder_;
};

// One answer is enough: Quit to the question asked while an export runs
// stops the export and quits; the windows closing as the program quits ask
// nothing more.
TEST_F(RootViewTest, OneQuitEndsTheProgramDuringAnExport) {
  QTemporaryDir photos;
  QTemporaryDir exports;
  ASSERT_TRUE(saveTwoPhotos(photos));
  launch({photos.path()});
  ASSERT_TRUE(QTest::qWaitFor([&] { return library().folders().photos().size() == 2; }, 30000));
  // Each photo takes seconds to open: the export is still on its first.
  dynamic_cast<bridge::MockEngine &>(library().engine()).openDelayNanoseconds = 5'000'000'000;
  exporting::ExportController &controller = library().exportController();
  controller.setDialogs(std::make_shared<ChosenExportFolder>(exports.path()));
  controller.startBatch(library().folders().photos());
  // Checked before quitting: with no export running there would be no question, and the count
  // below would stay at 0.
  ASSERT_TRUE(controller.isExporting());

  int asked = 0;
  QTimer answer;
  // Keeps firing inside the alert's own loop, so it can find the box that is blocking the program.
  // A second question would be answered too and bring the count to 2.
  QObject::connect(&answer, &QTimer::timeout, [&asked] {
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || box->text() != QStringLiteral("An export is still running")) return;
    ++asked;
    // The default button is Quit, as the QuitConfirmation test checks.
    box->defaultButton()->click();
  });
  answer.start(10);
  QTimer giveUp;
  giveUp.setSingleShot(true);
  QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  giveUp.start(60000);
  // Queued, because requestQuit() can block on the question and the program's loop must already be
  // running.
  QTimer::singleShot(0, app_.get(), [this] { app_->requestQuit(); });
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_EQ(asked, 1);
  // The application object lives until TearDown, so the controller can still be asked after the
  // loop has ended.
  EXPECT_TRUE(controller.cancelRequested());
}

// The toolbar stands for the window's own: toasts float over the content
// below it, in its top-trailing corner, and never over its buttons.
TEST_F(RootViewTest, ToastsFloatBelowTheToolbar) {
  MainWindow &window = launch();
  library().setModule(WorkspaceModule::Develop);
  relayout();
  library().toasts().show(QStringLiteral("Copied settings"), kit::ToastKind::Success);
  QWidget *toolbar = window.findChild<QWidget *>(QStringLiteral("workspace.toolbarSlot"));
  ASSERT_NE(toolbar, nullptr);
  ASSERT_TRUE(toolbar->isVisible());
  // The toolbar and the card have different parents, so both rectangles are mapped to the window
  // before they are compared.
  const QRect bar(toolbar->mapTo(&window, QPoint(0, 0)), toolbar->size());
  QWidget *card = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        for (QWidget *child : window.content()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
          if (child->accessibleName() == QStringLiteral("Copied settings")) card = child;
        // Waits for the final place and not just for the card to appear: 18 from the right edge.
        // In a content area 1100 wide, a card 300 wide must sit at x = 782.
        return card && card->isVisible() && card->x() + card->width() + 18 == window.content()->width();
      },
      30000));
  const QRect placed(card->mapTo(&window, QPoint(0, 0)), card->size());
  // QRect::bottom() is the last row inside the rectangle. A toolbar 40 high at the top has bottom
  // 39, so the card may start at 57 or lower.
  EXPECT_GE(placed.top(), bar.bottom() + 18);
  EXPECT_FALSE(placed.intersects(bar));
}

TEST_F(RootViewTest, TheSyncSheetShowsWhileTheLibraryAsksAndDismissingItClearsTheAsk) {
  QTemporaryDir photos;
  for (const char *name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(photos.filePath(QString::fromLatin1(name))));
  }
  launch({photos.path()});
  ASSERT_TRUE(QTest::qWaitFor([&] { return library().navigationPhotos().size() == 4; }, 30000));
  const QList<library::LibraryPhoto> listed = library().navigationPhotos();
  library().open(listed[0]);
  // The first photo is the source of the settings, so the session must have it open before the
  // sheet is asked for.
  ASSERT_TRUE(QTest::qWaitFor([&] { return library().session().photoPath() == listed[0].id; }, 30000));
  const auto present = [&](int count) {
    QSet<QString> selected;
    // Selects `count` photos besides the source at index 0, hence the `<=`. present(2) selects
    // three photos and the caption speaks of 2.
    for (int i = 0; i <= count; ++i) selected.insert(listed[i].id);
    library().activatePhotoCommandContext(listed[0].id, selected);
    library().presentSyncSettingsScope();
    return root().syncScopeSheet();
  };

  library::SyncScopeSheet *sheet = present(2);
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->isVisible());
  EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
  EXPECT_EQ(sheet->captionLabel()->text(), "Apply selected edit families to 2 photos.");
  // Remembered before the click, so the second sheet can be compared with it whatever the toggle's
  // default is.
  const bool masks = sheet->toggle(QStringLiteral("Masks"))->isChecked();
  QTest::mouseClick(sheet->toggle(QStringLiteral("Masks")), Qt::LeftButton);
  QTest::keyClick(sheet, Qt::Key_Escape);
  // Both sides are checked: the store no longer asks for the sheet, and the root view has let go
  // of its widget.
  EXPECT_FALSE(library().syncScopeSheet());
  EXPECT_EQ(root().syncScopeSheet(), nullptr);

  sheet = present(3);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->captionLabel()->text(), "Apply selected edit families to 3 photos.");
  EXPECT_EQ(sheet->toggle(QStringLiteral("Masks"))->isChecked(), masks) << "a cancelled edit is not kept";
  QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
  EXPECT_FALSE(library().syncScopeSheet());
  EXPECT_EQ(root().syncScopeSheet(), nullptr);
  // Four photos were selected, but the source is not counted among those synced.
  EXPECT_EQ(library().statusMessage(), "Synced settings → 3 photos");
}

TEST_F(RootViewTest, PresentationFillsTheScreenWithoutToolbarOrSidebarUntilEscape) {
  MainWindow &window = launch();
  window.setToolbar(new QLabel(QStringLiteral("toolbar")));
  QWidget *toolbar = window.findChild<QWidget *>(QStringLiteral("workspace.toolbarSlot"));
  library().setModule(WorkspaceModule::Develop);
  viewport().setPresentation(true);
  // Waits for the bridge to settle as well as for the window, since the toolbar is hidden only
  // once the transition has been handled.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return window.isFullScreen() && !root().presentationBridge().fullscreenTransitionInFlight(); }, 30000));
  EXPECT_FALSE(toolbar->isVisible());
  EXPECT_FALSE(columnShown());
  window.activateWindow();
  // Sent to the workspace and not to the bridge, so it is the bridge's watch on the window's keys
  // that must end presentation.
  QTest::keyClick(window.workspaceArea(WorkspaceModule::Develop), Qt::Key_Escape);
  EXPECT_FALSE(viewport().presentation());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window.isFullScreen(); }, 30000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return toolbar->isVisible(); }, 30000));
}

TEST_F(RootViewTest, TheLaunchCoverDissolvesAndIsNeverMadeUnderReduceMotion) {
  launch();
  // The fixture turned reduced motion on, so no cover is made at all, not even one that goes at
  // once.
  EXPECT_EQ(root().launchCover(), nullptr);
  app_.reset();

  defaults().setValue(AppStorageKeys::reduceMotion, false);
  launch();
  // The cover is deleted once it has dissolved; the QPointer turning null is what the last wait
  // looks for.
  QPointer<QWidget> cover = root().launchCover();
  ASSERT_NE(cover, nullptr);
  // The cover lies over the workspace while it dissolves, and clicks must pass through to what is
  // below.
  EXPECT_TRUE(cover->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_TRUE(QTest::qWaitFor([&] { return cover.isNull(); }, 30000));
}

TEST_F(RootViewTest, TheLaunchCoverHidesTheWorkspaceWhollyUntilItDissolves) {
  defaults().setValue(AppStorageKeys::reduceMotion, false);
  QWidget workspace;
  workspace.resize(200, 120);
  QPalette loud = workspace.palette();
  // Red is easily told from the theme's background, so any part of the workspace showing through
  // would change the pixel read below.
  loud.setColor(QPalette::Window, Qt::red);
  workspace.setPalette(loud);
  workspace.setAutoFillBackground(true);
  QWidget *cover = LaunchCover::coverIfMotion(&workspace);
  ASSERT_NE(cover, nullptr);
  cover->setGeometry(workspace.rect());

  QImage shown(workspace.size(), QImage::Format_RGB32);
  workspace.render(&shown);
  // The middle of the 200 by 120 picture. The colour must match exactly, since a cover with any
  // transparency would mix in some red.
  EXPECT_EQ(shown.pixelColor(100, 60), kit::Theme::windowBg());
}

// Runs `act` on the alert once it is up.
void answerAlert(const std::function<void(QMessageBox &)> &act) {
  // The caller is about to block in the alert's exec(), so this is queued for that loop. `act` is
  // copied, as the call has returned by the time it runs.
  QTimer::singleShot(0, [act] {
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMessageBox *>(QApplication::activeModalWidget()), 30000);
    act(*qobject_cast<QMessageBox *>(QApplication::activeModalWidget()));
  });
}

// The menus act on the main window's store and session while it is the
// active window, on nothing while another window is; the palette, which
// takes the activation, keeps them until the command it runs has run.
TEST_F(RootViewTest, TheActiveWindowPublishesItsStoreAndSessionAndThePaletteKeepsThem) {
  MainWindow &window = launch();
  FocusContext &focus = app_->focusContext();
  const auto activate = [](QWidget *widget) {
    widget->show();
    widget->activateWindow();
    return QTest::qWaitForWindowActive(widget, 30000);
  };
  // Waits for the store to change hands, then checks that the edit session belongs to that same
  // store, or is null when there is none.
  const auto holds = [&](library::LibraryStore *store) {
    return QTest::qWaitFor([&] { return focus.library() == store; }, 30000) &&
           focus.editSession() == (store ? &store->session() : nullptr);
  };
  ASSERT_TRUE(activate(&window));
  EXPECT_TRUE(holds(&library()));
  // A bare widget with no store, standing for any window the menus know nothing about.
  QWidget other;
  ASSERT_TRUE(activate(&other));
  EXPECT_TRUE(holds(nullptr));
  ASSERT_TRUE(activate(&window));
  EXPECT_TRUE(holds(&library()));

  QWidget *palette = app_->windows().open(QStringLiteral("command-palette"));
  ASSERT_TRUE(activate(palette));
  EXPECT_TRUE(holds(&library())) << "kept while the palette runs";
  // Empty until the command runs. A plain pointer could not tell a command that has not run from
  // one that ran with no store.
  std::optional<library::LibraryStore *> actedOn;
  QAction *sidebar = window.menuBar()->findChild<QAction *>(QStringLiteral("menu.view.sidebar"));
  ASSERT_TRUE(sidebar);
  // Reads the store while the command is running, which is the moment that counts; afterwards the
  // palette no longer keeps it.
  QObject::connect(sidebar, &QAction::triggered, &focus, [&] { actedOn = focus.library(); });
  auto *search = palette->findChild<QLineEdit *>(QStringLiteral("command-palette.search"));
  search->setText(QStringLiteral("show or hide sidebar"));
  QTest::keyClick(search, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return actedOn.has_value(); }, 30000));
  EXPECT_EQ(*actedOn, &library());
  ASSERT_TRUE(activate(&other));
  EXPECT_TRUE(holds(nullptr)) << "the keep ended with the command";
}

TEST(QuitConfirmation, AsksOnlyWhileAnExportRuns) {
  // With no export running the answer comes straight back and no box is opened.
  EXPECT_EQ(RootView::confirmQuit(false, nullptr), TerminateReply::Now);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

  // Each case pairs a way of answering the alert with the reply confirmQuit must turn it into:
  // Return on the default button, Escape, and a click on Cancel.
  struct Case {
    std::function<void(QMessageBox &)> answer;
    TerminateReply expected;
  } cases[] = {
      {[](QMessageBox &box) {
         EXPECT_EQ(box.icon(), QMessageBox::Warning);
         EXPECT_EQ(box.text(), QStringLiteral("An export is still running"));
         EXPECT_EQ(box.informativeText(), QStringLiteral("Quitting now will stop it before it finishes. Quit anyway?"));
         ASSERT_EQ(box.buttons().size(), 2);
         EXPECT_EQ(box.defaultButton()->text(), QStringLiteral("Quit"));
         QTest::keyClick(&box, Qt::Key_Return);
       },
       TerminateReply::Now},
      {[](QMessageBox &box) { QTest::keyClick(&box, Qt::Key_Escape); }, TerminateReply::Cancel},
      {[](QMessageBox &box) {
         for (QAbstractButton *button : box.buttons())
           if (button->text() == QStringLiteral("Cancel")) button->click();
       },
       TerminateReply::Cancel},
  };
  for (const Case &c : cases) {
    // Must come first, because confirmQuit does not return until the alert has been answered.
    answerAlert(c.answer);
    EXPECT_EQ(RootView::confirmQuit(true, nullptr), c.expected);
  }
}

}  // namespace
}  // namespace vornel::shell
