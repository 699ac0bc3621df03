// The second screen's grid over a store made as the store tests make
// theirs: its header, its empty states, and the selection it shares with
// the main grid.

#include "library/views/second_display_view.h"

#include "library/views/library_grid.h"
#include "library/views/library_grid_view.h"
#include "store_fixture.h"

#include <QStackedWidget>
#include <QTest>

// The application object comes from the folder's global test environment.

namespace vornel::library::test {
namespace {

class SecondDisplayViewTest : public StoreFixture {
 protected:
  void makeView() {
    if (!store) makeStore();
    view = std::make_unique<SecondDisplayView>(*store);
    view->resize(800, 600);
    view->show();
    settle();
  }
  static void settle() { vornel::test::runEventLoopFor(30); }
  bool showsGrid() const { return view->findChild<QStackedWidget *>()->currentWidget() == &view->grid(); }
  static QSet<QString> selectedInGrid(LibraryGrid &grid) {
    QSet<QString> ids;
    for (const LibraryGrid::VisibleCell &cell : grid.visibleCells())
      if (cell.state->selectionRingVisible()) ids.insert(*cell.state->currentPhotoId());
    return ids;
  }

  std::unique_ptr<SecondDisplayView> view;
};

TEST_F(SecondDisplayViewTest, EmptyStatesTellALibraryWithoutFoldersFromAnEmptyScope) {
  makeView();
  EXPECT_EQ(view->emptyText(), "Your library is empty");
  EXPECT_EQ(view->minimumSize(), QSize(480, 360));

  listPhotos({});
  ASSERT_TRUE(waitFor([&] { return !store->folders().isEnumerating(); }));
  // The view refreshes a few event-loop turns after the listing ends, later
  // still on a loaded machine; while the scan runs it already shows the empty
  // scope with "Loading…" as its count.
  ASSERT_TRUE(waitFor([&] {
    return view->countText() == "0 photos" && view->emptyText() == "No photos in this scope";
  })) << view->countText().toStdString()
      << " / " << view->emptyText().toStdString();
  EXPECT_EQ(view->titleText(), "All Photos");
}

TEST_F(SecondDisplayViewTest, WhileAScanHasFoundNothingTheCountSaysLoading) {
  scanPermits = std::make_shared<QSemaphore>();
  makeView();
  ASSERT_TRUE(store->folders().addRoot(QUrl::fromLocalFile(dir.filePath("library"))));
  store->folders().showAllPhotos();
  ASSERT_TRUE(waitFor([&] { return store->folders().isEnumerating(); }));
  settle();
  EXPECT_EQ(view->countText(), "Loading…");
  scanPermits->release(100);
}

TEST_F(SecondDisplayViewTest, FilteredOutPhotosLeaveTheGridEmptyAndStillCount) {
  makeStore();
  listPhotos({photo("a.jpg", 9), photo("b.jpg", 10)});
  makeView();
  ASSERT_TRUE(showsGrid());
  EXPECT_EQ(view->countText(), "2 photos");
  store->setGridFilter(GridFilter::picks);
  settle();
  EXPECT_TRUE(showsGrid()) << "no empty state while photos are only filtered out";
  EXPECT_TRUE(view->grid().visibleCells().isEmpty());
  EXPECT_EQ(view->countText(), "2 photos");
}

TEST_F(SecondDisplayViewTest, ASelectionInEitherGridShowsInBoth) {
  makeStore();
  const QList<LibraryPhoto> photos{photo("a.jpg", 9), photo("b.jpg", 10), photo("c.jpg", 11)};
  listPhotos(photos);
  makeView();
  LibraryGridView main(*store);
  main.resize(800, 600);
  main.show();
  settle();

  const auto centre = [](LibraryGrid &grid, const QString &id) {
    for (const LibraryGrid::VisibleCell &cell : grid.visibleCells())
      if (*cell.state->currentPhotoId() == id) return cell.rect.center().toPoint();
    return QPoint(-1, -1);
  };
  QTest::mouseClick(view->grid().viewport(), Qt::LeftButton, {}, centre(view->grid(), photos[1].id));
  settle();
  EXPECT_EQ(store->gridSelections(), QSet<QString>{photos[1].id});
  EXPECT_EQ(selectedInGrid(main.grid()), QSet<QString>{photos[1].id});

  QTest::mouseClick(main.grid().viewport(), Qt::LeftButton, Qt::ControlModifier, centre(main.grid(), photos[2].id));
  settle();
  EXPECT_EQ(selectedInGrid(view->grid()), (QSet<QString>{photos[1].id, photos[2].id}));
}

}  // namespace
}  // namespace vornel::library::test
