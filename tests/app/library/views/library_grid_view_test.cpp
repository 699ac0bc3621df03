/*
 * Checks the library pane together with a store: a test changes the store or works a control, lets
 * the event loop run, then reads widgets, accessible names or the store. The fixture builds on
 * StoreFixture, which supplies the store, photo lists and scan permits. The store has to exist
 * before the pane, and settle() belongs between a change and a look at what the pane shows,
 * whereas the store itself can be read right after a click. Most texts are read through the
 * accessibility tree, where a hidden widget counts as absent.
 */
#include "library/views/library_grid_view.h"

#include "kit/views/chip.h"
#include "kit/views/elided_label.h"
#include "kit/views/theme.h"
#include "library/views/library_grid.h"
#include "session/edit_session.h"
#include "basics/app_storage_keys.h"
#include "store_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

// The application object comes from the folder's global test environment.

namespace vornel::library::test {
namespace {

using shell::SidebarRoute;
using shell::SmartCollection;

// Every name screen readers hear in the pane, from visible widgets only.
QStringList accessibleNames(QWidget *root) {
  QStringList names;
  // A std::function, because the walk has to call itself by name.
  const std::function<void(QAccessibleInterface *)> walk = [&](QAccessibleInterface *node) {
    // An invisible node ends the walk at that point, so its whole subtree is left out with it.
    if (!node || node->state().invisible) return;
    if (const QString name = node->text(QAccessible::Name); !name.isEmpty()) names << name;
    for (int i = 0; i < node->childCount(); ++i) walk(node->child(i));
  };
  walk(QAccessible::queryAccessibleInterface(root));
  return names;
}

class LibraryGridViewTest : public StoreFixture {
 protected:
  // The pane as the root view makes it, on screen.
  void makePane() {
    // Keeps a store the test has already made, so photos can be listed before the pane exists. A
    // failed wait returns from this helper alone; the test itself goes on.
    if (!store) makeStore();
    pane = std::make_unique<LibraryGridView>(*store);
    pane->resize(1100, 700);
    pane->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pane.get(), 30000));
    settle();
  }
  // The pane refreshes once per event-loop turn.
  static void settle() { vornel::test::runEventLoopFor(30); }

  // The second argument runs from 20 down to 1 and then starts over: 20 for p0, 1 for p19, 20
  // again for p20.
  QList<LibraryPhoto> photos(int count) {
    QList<LibraryPhoto> list;
    for (int i = 0; i < count; ++i) list << photo(QStringLiteral("p%1.jpg").arg(i), 20 - i % 20);
    return list;
  }
  // The page on top of the pane's stack: the grid, the loading page or an empty state.
  QWidget *shownContent() { return pane->findChild<QStackedWidget *>()->currentWidget(); }
  template <class T = QWidget>
  T *child(const QString &name) {
    // A missing name is recorded as a failure and still returned as null, so a caller that uses
    // the result at once relies on the name being there.
    T *found = pane->findChild<T *>(name);
    EXPECT_TRUE(found) << name.toStdString();
    return found;
  }
  // The sort box answers for the whole group of controls that come and go with the scope's photos.
  bool toolbarShowsScopeItems() { return child("library.toolbar.sort")->isVisible(); }

  std::unique_ptr<LibraryGridView> pane;
};

TEST_F(LibraryGridViewTest, WithoutFoldersTheLibraryInvitesOneEvenWhileScanning) {
  makePane();
  const QStringList names = accessibleNames(pane.get());
  EXPECT_TRUE(names.contains("Your library is empty"));
  EXPECT_TRUE(
      names.contains("Add a folder of photos to start browsing, or drag one in. Vornel reads them in place — "
                     "there is no import step."));
  EXPECT_TRUE(names.contains("Add Folder…"));
  EXPECT_TRUE(names.contains("All Photos"));
  EXPECT_TRUE(names.contains("0 photos"));
  EXPECT_FALSE(toolbarShowsScopeItems());
  // "All" is the first filter chip. The list matches whole strings, so the title "All Photos" does
  // not satisfy it.
  EXPECT_FALSE(names.contains("All"));
  // The long text gets the height its wrapped lines need, not a one-line hint.
  for (QLabel *label : pane->findChildren<QLabel *>()) {
    // A label measured for a single line would be shorter than heightForWidth() at its present
    // width, and its text would be cut.
    if (label->wordWrap() && label->isVisible()) {
      EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
    }
  }
}

TEST_F(LibraryGridViewTest, ContentFollowsTheScope) {
  // A semaphore without permits holds the scan back, so the loading state lasts until the test
  // lets go. It is set before makePane(), which makes the store.
  scanPermits = std::make_shared<QSemaphore>();
  makePane();
  ASSERT_TRUE(store->folders().addRoot(QUrl::fromLocalFile(dir.filePath("library"))));
  store->folders().showAllPhotos();
  ASSERT_TRUE(waitFor([&] { return store->folders().isEnumerating(); }));
  settle();
  // Roots, a scan under way, no photos yet.
  EXPECT_EQ(shownContent()->findChild<QWidget *>("library.loading") != nullptr, true);
  EXPECT_TRUE(accessibleNames(pane.get()).contains("Loading…"));
  EXPECT_TRUE(accessibleNames(pane.get()).contains("All Photos"));

  // Photos: the grid, and it stays when the filters pass none.
  setScannedPhotos({photo("only.jpg", 9)});
  // What the scan is to find was set first; this permit then lets it finish.
  scanPermits->release();
  ASSERT_TRUE(waitFor([&] { return store->folders().photos().size() == 1; }));
  settle();
  EXPECT_EQ(shownContent(), &pane->grid());
  EXPECT_TRUE(accessibleNames(pane.get()).contains("1 photo"));
  EXPECT_TRUE(toolbarShowsScopeItems());
  // The one photo has no pick flag, so the filter passes nothing, and still no empty state may
  // replace the grid.
  store->setGridFilter(GridFilter::picks);
  settle();
  EXPECT_EQ(shownContent(), &pane->grid());

  // Finished empty scopes, by route.
  scanPermits->release(100);
  setScannedPhotos({});
  store->folders().showAllPhotos();
  // Both conditions are needed: an empty list during a scan is the loading state, not a finished
  // empty scope.
  ASSERT_TRUE(waitFor([&] { return store->folders().photos().isEmpty() && !store->folders().isEnumerating(); }));
  settle();
  EXPECT_TRUE(accessibleNames(pane.get()).contains("No photos in your library yet"));
  EXPECT_TRUE(accessibleNames(pane.get()).contains("0 photos"));
  EXPECT_FALSE(toolbarShowsScopeItems());

  const FolderItem root = store->folders().roots().first();
  store->setSidebarSelection(SidebarRoute::folder(root.id));
  ASSERT_TRUE(waitFor([&] { return store->folders().selectedFolderID() && !store->folders().isEnumerating(); }));
  settle();
  EXPECT_TRUE(accessibleNames(pane.get()).contains("No photos in this folder"));
  EXPECT_TRUE(accessibleNames(pane.get()).contains(root.name));

  // Leaves no folder selected after the folder route was chosen: the pane then asks for one, and
  // its title falls back to "Library".
  store->folders().setSelectedFolder(std::nullopt);
  settle();
  EXPECT_TRUE(accessibleNames(pane.get()).contains("Select a folder to view its photos"));
  EXPECT_TRUE(accessibleNames(pane.get()).contains("Library"));
}

TEST_F(LibraryGridViewTest, ALargeScopeCountsWithoutGrouping) {
  makeStore();
  listPhotos(photos(1234));
  makePane();
  // A four-digit number is the smallest that a locale would split with a separator.
  EXPECT_TRUE(accessibleNames(pane.get()).contains("1234 photos"));
}

// At the narrowest pane the window allows, the scope's title is whole: the
// size slider gives way first.
TEST_F(LibraryGridViewTest, TheTitleKeepsItsWidthInANarrowPane) {
  makeStore();
  listPhotos(photos(3));
  makePane();
  for (const int width : {1100, 900}) {
    pane->resize(width, 700);
    settle();
    ASSERT_EQ(pane->width(), width);
    auto *title = child<kit::ElidedLabel>("library.toolbar.title");
    EXPECT_EQ(title->text(), "All Photos");
    // At or above its size hint the label has room for the whole title and need not elide it.
    EXPECT_GE(title->width(), title->sizeHint().width()) << width;
    EXPECT_LE(child("library.toolbar.thumbSize")->width(), 130) << width;
  }
}

// A photo an earlier run left half rewritten is put right as the program
// starts: its cell loads its thumbnail anew, the others keep theirs.
TEST_F(LibraryGridViewTest, ACellWhosePhotoWasPutRightLoadsItsThumbnailAnew) {
  const QList<LibraryPhoto> list = photos(3);
  // Runs when the store is told to settle below, and names p1 alone as put right. The id is copied
  // into the lambda.
  settleBackupsLeft = [this, id = list[1].id] { putRight.tell(id); };
  makeStore();
  listPhotos(list);
  makePane();
  // One request for each cell has to be in before the repair is announced, so that the fourth can
  // be put down to it.
  ASSERT_TRUE(waitFor([&] { return recorder.requests().size() == 3; }));
  store->settleBackupsLeft();
  ASSERT_TRUE(waitFor([&] { return recorder.requests().size() == 4; }));
  EXPECT_TRUE(recorder.requests().last().startsWith(QStringLiteral("p1.jpg@")));
  // One more turn, so that a late request for p0 or p2 would still be counted.
  settle();
  EXPECT_EQ(recorder.requests().size(), 4);
}

TEST_F(LibraryGridViewTest, ToolbarControlsDriveTheStore) {
  makeStore();
  listPhotos(photos(3));
  makePane();
  const QStringList names = accessibleNames(pane.get());
  for (const char *chip : {"All", "Picks", "Rejects", "Unflagged", "Rated"}) EXPECT_TRUE(names.contains(chip)) << chip;

  QTest::mouseClick(child<kit::Chip>("library.filter.Rejects"), Qt::LeftButton);
  // The store changes within the click itself; the chips follow at the pane's next refresh, hence
  // the settle() before they are read.
  EXPECT_EQ(store->gridFilter(), GridFilter::rejects);
  settle();
  EXPECT_TRUE(child<kit::Chip>("library.filter.Rejects")->isActive());
  EXPECT_FALSE(child<kit::Chip>("library.filter.All")->isActive());

  auto *sort = child<QComboBox>("library.toolbar.sort");
  QStringList sorts;
  for (int i = 0; i < sort->count(); ++i) sorts << sort->itemText(i);
  EXPECT_EQ(sorts, (QStringList{"Date", "Rating", "Name", "Sharpness"}));
  // Emits the signal a user's choice sends, which setting the index from code would not. Index 2
  // is "Name".
  sort->activated(2);
  EXPECT_EQ(store->gridSort(), GridSort::filename);

  auto *rating = child<QComboBox>("library.toolbar.minimumRating");
  QStringList ratings;
  for (int i = 0; i < rating->count(); ++i) ratings << rating->itemText(i);
  EXPECT_EQ(ratings, (QStringList{"★ Any", "★≥1", "★≥2", "★≥3", "★≥4", "★≥5"}));
  // The index is the rating itself, with 0 for any, so no table links the two.
  rating->activated(4);
  EXPECT_EQ(store->gridMinimumRating(), 4);

  store->setGridSortDirection(GridSortDirection::ascending);
  settle();
  auto *direction = child<QToolButton>("library.toolbar.sortDirection");
  QAccessibleInterface *access = QAccessible::queryAccessibleInterface(direction);
  EXPECT_EQ(access->text(QAccessible::Name), "Sort direction");
  // The value tells the present direction and the tooltip what a click will do, so the two are
  // always opposites.
  EXPECT_EQ(access->text(QAccessible::Value), "Ascending");
  EXPECT_EQ(direction->toolTip(), "Sort descending");
  QTest::mouseClick(direction, Qt::LeftButton);
  settle();
  EXPECT_EQ(store->gridSortDirection(), GridSortDirection::descending);
  EXPECT_EQ(access->text(QAccessible::Value), "Descending");
  EXPECT_EQ(direction->toolTip(), "Sort ascending");
}

TEST_F(LibraryGridViewTest, TheThumbnailSizeIsSeededOnceAndNeverStored) {
  struct Case {
    // Empty means that the key is absent, which is a different case from a stored text that is no
    // number; both end at 160.
    std::optional<QVariant> stored;
    int slider;
    double size;
  };
  // In the last case 300 is beyond the slider, which stops at 260. The pane and the grid keep 300,
  // so setting up the slider must not write its clamped value back.
  for (const Case &c : {Case{200.0, 200, 200}, Case{std::nullopt, 160, 160}, Case{QStringLiteral("big"), 160, 160},
                        Case{300.0, 260, 300}}) {
    SCOPED_TRACE(c.size);
    // The pane goes before the store it was built on. Both are made anew, because the stored size
    // is read just once for a pane.
    pane.reset();
    store.reset();
    if (c.stored)
      defaults->setValue(shell::AppStorageKeys::defaultThumbnailSize, *c.stored);
    else
      defaults->remove(shell::AppStorageKeys::defaultThumbnailSize);
    makeStore();
    listPhotos(photos(2));
    makePane();
    auto *slider = child<QSlider>("library.toolbar.thumbSize");
    EXPECT_EQ(slider->value(), c.slider);
    EXPECT_EQ(pane->thumbSize(), c.size);
    EXPECT_EQ(pane->grid().coordinator().inputs().thumbSize, c.size);
  }
  auto *slider = child<QSlider>("library.toolbar.thumbSize");
  // The last case left 300 in the defaults. Moving the slider reaches the pane and the grid at
  // once, but that stored number has to stay.
  slider->setValue(180);
  EXPECT_EQ(pane->thumbSize(), 180);
  EXPECT_EQ(pane->grid().coordinator().inputs().thumbSize, 180);
  EXPECT_EQ(defaults->number(shell::AppStorageKeys::defaultThumbnailSize), 300);
}

TEST_F(LibraryGridViewTest, TheSelectionBarCullsTheSelection) {
  makeStore();
  const QList<LibraryPhoto> list = photos(3);
  // The marks go into the photo's own metadata: a real one, so they are kept
  // (a failed write shows the marks the file still holds).
  ASSERT_TRUE(QDir().mkpath(QFileInfo(list[1].id).path()));
  // A small JPEG saved under the photo's own id gives the metadata write a file to work on.
  QImage picture(8, 8, QImage::Format_RGB32);
  picture.fill(Qt::gray);
  ASSERT_TRUE(picture.save(list[1].id, "JPEG"));
  listPhotos(list);
  makePane();
  EXPECT_FALSE(child("library.selectionBar")->isVisible());
  store->handleGridSelect(list[1].id, GridSelectionMode::replace);
  settle();
  EXPECT_TRUE(child("library.selectionBar")->isVisible());
  EXPECT_TRUE(accessibleNames(pane.get()).contains("1 selected"));

  auto *bar = child("library.selectionBar");
  // Finds a button by its shown text. An unknown title is recorded as a failure and gives null.
  const auto button = [&](const QString &title) {
    for (QPushButton *b : bar->findChildren<QPushButton *>())
      if (b->text() == title) return b;
    ADD_FAILURE() << title.toStdString();
    return static_cast<QPushButton *>(nullptr);
  };
  QTest::mouseClick(button("Pick"), Qt::LeftButton);
  EXPECT_EQ(store->cullStore().state(list[1].id), PhotoCullState(0, CullFlag::pick));
  // Reject takes the place of Pick, as a photo has one flag at a time; the rating stays 0.
  QTest::mouseClick(button("Reject"), Qt::LeftButton);
  EXPECT_EQ(store->cullStore().state(list[1].id), PhotoCullState(0, CullFlag::reject));

  QMenu *ratings = button("Rating")->menu();
  QStringList titles;
  for (QAction *action : ratings->actions()) titles << (action->isSeparator() ? QStringLiteral("—") : action->text());
  EXPECT_EQ(titles, (QStringList{"Unrated", "—", "★", "★★", "★★★", "★★★★", "★★★★★"}));
  // The separator counts as an action: 0 is "Unrated", 1 the separator, 2 one star, and so 5 is
  // four stars. The reject flag has to survive both rating changes.
  ratings->actions()[5]->trigger();
  EXPECT_EQ(store->cullStore().state(list[1].id), PhotoCullState(4, CullFlag::reject));
  ratings->actions()[0]->trigger();
  EXPECT_EQ(store->cullStore().state(list[1].id), PhotoCullState(0, CullFlag::reject));

  // The grid shows the marks in place.
  settle();
  EXPECT_EQ(pane->grid().coordinator().inputs().cullStates.value(list[1].id), PhotoCullState(0, CullFlag::reject));
  store->deselectAllGrid();
  settle();
  EXPECT_FALSE(child("library.selectionBar")->isVisible());
}

TEST_F(LibraryGridViewTest, SyncSettingsNeedsTheOpenPhotoAmongSeveralSelected) {
  makeStore();
  const QList<LibraryPhoto> list = photos(3);
  listPhotos(list);
  makePane();
  // Fetched once and asked again after each change, as the button stays the same and just its
  // enabled state follows the selection.
  auto *sync = child<QPushButton>("library.selectionBar.sync");
  ASSERT_TRUE(sync);
  EXPECT_EQ(sync->text(), "Sync Settings…");
  store->handleGridSelect(list[0].id, GridSelectionMode::replace);
  settle();
  EXPECT_FALSE(sync->isEnabled()) << "one selected";
  store->open(list[0]);
  // The test plays the engine and answers the open request by hand; the session's path is waited
  // for after that.
  engine->opens.last().answer(bridge::PhotoMeta{.id = "e0", .name = "p0.jpg", .width = 60, .height = 40});
  ASSERT_TRUE(waitFor([&] { return store->session().photoPath() == list[0].id; }));
  // Replacing drops the first photo from the selection while it stays open. That gives two
  // selected photos without the open one, which is not enough.
  store->handleGridSelect(list[1].id, GridSelectionMode::replace);
  store->handleGridSelect(list[2].id, GridSelectionMode::additive);
  settle();
  EXPECT_FALSE(sync->isEnabled()) << "two selected, neither open";
  store->handleGridSelect(list[0].id, GridSelectionMode::additive);
  settle();
  ASSERT_TRUE(sync->isEnabled());
  QTest::mouseClick(sync, Qt::LeftButton);
  ASSERT_TRUE(store->syncScopeSheet());
  EXPECT_EQ(store->syncScopeSheet()->action, SyncScopeAction::sync);
}

TEST_F(LibraryGridViewTest, ScoringStartsOncePerNeedAndScope) {
  makeStore();
  const QList<LibraryPhoto> list = photos(4);
  listPhotos(list);
  QStringList started;
  makePane();
  // The three jobs are swapped for loggers once the pane exists, so nothing is scored and just the
  // starts from here on are noted.
  PaneScoringTasks &tasks = pane->scoringTasks();
  tasks.scoreSharpness = [&] { started << "sharpness"; };
  tasks.scoreEditedState = [&] { started << "edited"; };
  tasks.scoreSyncedToday = [&] { started << "synced"; };
  // Clears the log, makes the change and lets the pane refresh. Several changes in one call are
  // therefore seen together.
  const auto startedBy = [&](const std::function<void()> &change) {
    started.clear();
    change();
    settle();
    return started;
  };

  EXPECT_EQ(startedBy([&] { defaults->setValue(shell::AppStorageKeys::showSharpnessBadge, true); }),
            QStringList{"sharpness"});
  // The need stays while the sort changes.
  EXPECT_EQ(startedBy([&] { store->setGridSort(GridSort::sharpness); }), QStringList{});
  // The sharpness sort still needs the scores when the badge goes, so the need has not ended. It
  // ends with the sort by rating, and that is why the next sharpness sort starts the job again.
  EXPECT_EQ(startedBy([&] { defaults->setValue(shell::AppStorageKeys::showSharpnessBadge, false); }), QStringList{});
  EXPECT_EQ(startedBy([&] { store->setGridSort(GridSort::rating); }), QStringList{});
  EXPECT_EQ(startedBy([&] { store->setGridSort(GridSort::sharpness); }), QStringList{"sharpness"});

  // Selection, filter and thumbnail size alter neither the need nor the scope, although the
  // sharpness sort is still on.
  EXPECT_EQ(startedBy([&] {
              store->handleGridSelect(list[0].id, GridSelectionMode::replace);
              store->setGridFilter(GridFilter::rated);
              store->setGridFilter(GridFilter::all);
              pane->findChild<QSlider *>("library.toolbar.thumbSize")->setValue(220);
            }),
            QStringList{});

  EXPECT_EQ(startedBy([&] { store->setSidebarSelection(SidebarRoute::smartCollection(SmartCollection::Edited)); }),
            QStringList{"edited"});
  // Edited and Unedited rest on the same knowledge, so going from one to the other starts nothing.
  EXPECT_EQ(startedBy([&] { store->setSidebarSelection(SidebarRoute::smartCollection(SmartCollection::Unedited)); }),
            QStringList{});
  EXPECT_EQ(startedBy([&] { store->setSidebarSelection(SidebarRoute::smartCollection(SmartCollection::SyncedToday)); }),
            QStringList{"synced"});
  EXPECT_EQ(startedBy([&] { store->setSidebarSelection(SidebarRoute::smartCollection(SmartCollection::Picks3)); }),
            QStringList{});
}

TEST_F(LibraryGridViewTest, AFolderDroppedOnThePaneIsAddedWithAHighlightWhileItHovers) {
  makePane();
  const QString folder = dir.filePath("dropped");
  ASSERT_TRUE(QDir().mkpath(folder));
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(folder)});
  const QPoint at(200, 300);
  const QColor accent = kit::Theme::accent();
  // Samples the middle column six logical pixels below the top edge, scaled by the device pixel
  // ratio. The margin of 40 a channel allows for a blended outline.
  const auto outlineShows = [&] {
    const QImage shot = pane->grab().toImage();
    const QColor pixel = shot.pixelColor(int(shot.width() / 2 / shot.devicePixelRatio()) * int(shot.devicePixelRatio()),
                                         int(6 * shot.devicePixelRatio()));
    return std::abs(pixel.red() - accent.red()) < 40 && std::abs(pixel.green() - accent.green()) < 40 &&
           std::abs(pixel.blue() - accent.blue()) < 40;
  };
  EXPECT_FALSE(outlineShows());

  // The event keeps just a pointer to the mime data, which therefore has to outlive it.
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(pane.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  EXPECT_TRUE(pane->isDropTarget());
  EXPECT_TRUE(outlineShows());
  QDragLeaveEvent leave;
  QApplication::sendEvent(pane.get(), &leave);
  EXPECT_FALSE(pane->isDropTarget());
  EXPECT_FALSE(outlineShows());

  // The leave ended the first hover, so the drag enters again before the drop, in the order a real
  // drag has.
  QApplication::sendEvent(pane.get(), &enter);
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(pane.get(), &drop);
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_FALSE(pane->isDropTarget());
  EXPECT_EQ(store->folders().rootURLs(), QList<QUrl>{QUrl::fromLocalFile(folder)});

  // A web address is no local file: refused without a highlight.
  QMimeData web;
  web.setUrls({QUrl("https://example.com/a.jpg")});
  QDragEnterEvent webEnter(at, Qt::CopyAction, &web, Qt::LeftButton, Qt::NoModifier);
  // Cleared beforehand, so that an accepted event could only be the pane's doing.
  webEnter.setAccepted(false);
  QApplication::sendEvent(pane.get(), &webEnter);
  EXPECT_FALSE(webEnter.isAccepted());
  EXPECT_FALSE(pane->isDropTarget());
}

}  // namespace
}  // namespace vornel::library::test
