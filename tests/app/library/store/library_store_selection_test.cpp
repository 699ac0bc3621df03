/*
 * Drives the store through sorting, filtering, clicks and sidebar choices over ten listed photos,
 * and checks which are visible, selected and focused afterwards. The tests name photos by list
 * position and read two results of a click apart: the set of selected ids, and the single focused
 * id that a range also takes as its anchor. A change of filter or order moves what later clicks
 * can reach, so the order of calls within a test matters. The last test counts how often the
 * visible order is worked out.
 */
#include "store_fixture.h"

#include <QSignalSpy>

#include <functional>

namespace vornel::library::test {
namespace {

using shell::SidebarRoute;
using shell::SmartCollection;

// Ten photos of one day, listed newest first, so the grid's default order
// (latest first) is the folder order: position i is photo "p<i>.jpg".
class LibraryStoreSelectionTest : public StoreFixture {
 protected:
  void SetUp() override {
    makeStore();
    // The hour falls from 20 for p0 to 11 for p9, so that latest first and list order agree.
    for (int i = 0; i < 10; ++i) photos << photo(QStringLiteral("p%1.jpg").arg(i), 20 - i);
    listPhotos(photos);
  }

  QString id(int position) const { return photos[position].id; }
  // Both ends are included: ids(3, 3) is one photo and ids(0, 9) all ten.
  QSet<QString> ids(int from, int to) const {
    QSet<QString> set;
    for (int i = from; i <= to; ++i) set.insert(id(i));
    return set;
  }

  QList<LibraryPhoto> photos;
};

TEST_F(LibraryStoreSelectionTest, TheVisibleOrderIsTheGridsOrder) {
  EXPECT_EQ(store->navigationPhotos(), photos);
  ASSERT_EQ(store->filteredPhotosByDay().size(), 1);
  EXPECT_EQ(store->filteredPhotosByDay().first().photos, photos);
  // Turning the direction round brings p9, the earliest at hour 11, to the front.
  store->setGridSortDirection(GridSortDirection::ascending);
  EXPECT_EQ(store->navigationPhotos().first(), photos.last());
}

// The grid and the second display follow one signal for all they show.
TEST_F(LibraryStoreSelectionTest, EveryChangeTheGridsShowComesAsTheContentsSignal) {
  QSignalSpy contents(store.get(), &LibraryStore::gridContentsChanged);
  struct Case {
    const char *change;
    std::function<void()> make;
  };
  // The cases run in this order on one store, so each starts from the sort, filter and selection
  // the earlier ones left.
  const Case cases[] = {
      {"sort", [&] { store->setGridSort(GridSort::filename); }},
      {"direction", [&] { store->setGridSortDirection(GridSortDirection::ascending); }},
      {"filter", [&] { store->setGridFilter(GridFilter::unflagged); }},
      {"minimum rating", [&] { store->setGridMinimumRating(2); }},
      {"selection", [&] { store->handleGridSelect(id(3), GridSelectionMode::replace); }},
      {"cull marks", [&] { store->setCull(id(3), 4, std::nullopt); }},
      {"graded thumbnail", [&] { store->gradedThumbCache().evict(id(1)); }},
      {"sidebar", [&] { store->setSidebarSelection(SidebarRoute::smartCollection(SmartCollection::Picks3)); }},
      {"photos", [&] { listPhotos(photos.mid(0, 5)); }},
  };
  for (const Case &c : cases) {
    // Without clearing, a signal from the case before would satisfy this one.
    contents.clear();
    c.make();
    // One change may signal more than once; only silence fails.
    EXPECT_GE(contents.count(), 1) << c.change;
  }
}

TEST_F(LibraryStoreSelectionTest, ARangeReplacesTheSelectionAndKeepsItsAnchor) {
  store->handleGridSelect(id(5), GridSelectionMode::replace);
  // The range runs backwards from the anchor 5 to the click at 2, both included, and the focus
  // stays at 5.
  store->handleGridSelect(id(2), GridSelectionMode::range);
  EXPECT_EQ(store->gridSelections(), ids(2, 5));
  EXPECT_EQ(store->gridSelection(), id(5));
  // Measured from 5 again and not from the last click, so 2 to 4 drop out.
  store->handleGridSelect(id(8), GridSelectionMode::range);
  EXPECT_EQ(store->gridSelections(), ids(5, 8));
  EXPECT_EQ(store->gridSelection(), id(5));
}

TEST_F(LibraryStoreSelectionTest, RangeEdges) {
  // No anchor: as a plain click.
  store->handleGridSelect(id(3), GridSelectionMode::range);
  EXPECT_EQ(store->gridSelections(), ids(3, 3));
  EXPECT_EQ(store->gridSelection(), id(3));

  // An anchor the filter hides: the click is added, nothing else changes.
  store->cullStore().set(PhotoCullState(0, CullFlag::pick), id(6));
  // Only p6 is a pick, so the filter hides the anchor p3, which still stays selected and focused.
  store->setGridFilter(GridFilter::picks);
  store->handleGridSelect(id(6), GridSelectionMode::range);
  EXPECT_EQ(store->gridSelections(), (QSet<QString>{id(3), id(6)}));
  EXPECT_EQ(store->gridSelection(), id(3));
}

TEST_F(LibraryStoreSelectionTest, AdditiveClicks) {
  store->handleGridSelect(id(1), GridSelectionMode::replace);
  // A second additive click takes the photo out again; as it was the only one, no focus is left
  // either.
  store->handleGridSelect(id(1), GridSelectionMode::additive);
  EXPECT_TRUE(store->gridSelections().isEmpty());
  EXPECT_FALSE(store->gridSelection());

  store->handleGridSelect(id(1), GridSelectionMode::additive);
  store->handleGridSelect(id(4), GridSelectionMode::additive);
  EXPECT_EQ(store->gridSelection(), id(4));
  // A selected photo that is not the focused one leaves the focus.
  store->handleGridSelect(id(1), GridSelectionMode::additive);
  EXPECT_EQ(store->gridSelections(), ids(4, 4));
  EXPECT_EQ(store->gridSelection(), id(4));
  // The focused one hands the focus to a remaining photo.
  store->handleGridSelect(id(7), GridSelectionMode::additive);
  // p7 took the focus when it was added; taking it out leaves p4 as the only photo the focus can
  // go to.
  store->handleGridSelect(id(7), GridSelectionMode::additive);
  EXPECT_EQ(store->gridSelection(), id(4));
}

TEST_F(LibraryStoreSelectionTest, SelectAllDeselectAllAndAdvance) {
  // With nothing focused beforehand, the focus goes to the first visible photo.
  store->selectAllGrid();
  EXPECT_EQ(store->gridSelections(), ids(0, 9));
  EXPECT_EQ(store->gridSelection(), id(0));
  store->deselectAllGrid();
  EXPECT_TRUE(store->gridSelections().isEmpty());
  EXPECT_FALSE(store->gridSelection());

  store->handleGridSelect(id(8), GridSelectionMode::replace);
  store->advanceGridSelection();
  EXPECT_EQ(store->gridSelection(), id(9));
  // p9 is the last photo: advancing stays there instead of wrapping round to p0.
  store->advanceGridSelection();
  EXPECT_EQ(store->gridSelection(), id(9));
  EXPECT_EQ(store->gridSelections(), ids(9, 9));

  // No photo has a rating here, so a minimum of 5 hides them all, and selecting all must leave
  // neither p9 nor a focus behind.
  store->setGridMinimumRating(5);
  store->selectAllGrid();
  EXPECT_TRUE(store->gridSelections().isEmpty());
  EXPECT_FALSE(store->gridSelection());
}

TEST_F(LibraryStoreSelectionTest, SelectedPhotosFollowTheFolderOrder) {
  store->setGridSortDirection(GridSortDirection::ascending);
  store->handleGridSelect(id(7), GridSelectionMode::replace);
  store->handleGridSelect(id(2), GridSelectionMode::additive);
  // The ascending grid shows p7 before p2, yet the selected photos come back as p2, p7. The path
  // that is not listed yields no photo.
  store->activatePhotoCommandContext(id(2), {id(2), id(7), "/elsewhere/x.jpg"});
  EXPECT_EQ(store->selectedGridPhotos(), (QList<LibraryPhoto>{photos[2], photos[7]}));
  EXPECT_EQ(store->gridSelection(), id(2));
  EXPECT_EQ(store->contextPhotoPath(), id(2));
}

TEST_F(LibraryStoreSelectionTest, SmartCollectionsSetTheFilterAndAllPhotosKeepsIt) {
  // Starts in Develop so that the sidebar choice is seen to bring the Library back.
  store->setModule(shell::WorkspaceModule::Develop);
  store->setSidebarSelection(SidebarRoute::smartCollection(SmartCollection::Edited));
  EXPECT_EQ(store->module(), shell::WorkspaceModule::Library);
  store->setSidebarSelection(SidebarRoute::smartCollection(SmartCollection::Picks3));
  EXPECT_EQ(store->gridFilter(), GridFilter::picks);
  EXPECT_EQ(store->gridMinimumRating(), 3);
  store->setSidebarSelection(SidebarRoute::allPhotos());
  EXPECT_EQ(store->gridFilter(), GridFilter::picks);
  EXPECT_EQ(store->gridMinimumRating(), 3);
  EXPECT_TRUE(store->folders().isShowingAllPhotos());
}

TEST_F(LibraryStoreSelectionTest, EditedCollectionShowsWhatTheScanMarks) {
  store->setSidebarSelection(SidebarRoute::smartCollection(SmartCollection::Edited));
  EXPECT_TRUE(store->navigationPhotos().isEmpty());
  // The mark arrives while the collection is already showing, so the visible order must follow it
  // without another sidebar choice.
  store->setEdited(id(3), true);
  EXPECT_EQ(store->navigationPhotos(), QList<LibraryPhoto>{photos[3]});
  store->setSidebarSelection(SidebarRoute::smartCollection(SmartCollection::Unedited));
  EXPECT_EQ(store->navigationPhotos().size(), 9);
}

TEST_F(LibraryStoreSelectionTest, TheVisibleOrderIsComputedOnlyWhenItCanChange) {
  // Reads the order once before counting, so that work left over from earlier changes is not
  // charged to this one. Both readers are called afterwards: a result of 1, not 2, shows that they
  // share one computation.
  const auto computedAfter = [&](const std::function<void()> &change) {
    store->navigationPhotos();
    const quint64 before = store->visibleOrderComputations();
    change();
    store->filteredPhotosByDay();
    store->navigationPhotos();
    return store->visibleOrderComputations() - before;
  };
  // All, minimum 0, by date: ratings, flags and scores are not read.
  EXPECT_EQ(computedAfter([&] { store->cullStore().set(PhotoCullState(4, CullFlag::none), id(1)); }), 0u);
  EXPECT_EQ(computedAfter([&] { store->setEdited(id(2), true); }), 0u);
  // The filter is already all, so setting it again changes nothing.
  EXPECT_EQ(computedAfter([&] { store->setGridFilter(GridFilter::all); }), 0u);
  EXPECT_EQ(computedAfter([&] { store->setGridSort(GridSort::rating); }), 1u);
  // The same kind of mark that cost nothing under the date sort now counts, because the order
  // reads ratings.
  EXPECT_EQ(computedAfter([&] { store->cullStore().set(PhotoCullState(2, CullFlag::none), id(1)); }), 1u);
  // p1 has 2 stars and the others none, so the highest rating comes first.
  EXPECT_EQ(store->navigationPhotos().first(), photos[1]);
}

}  // namespace
}  // namespace vornel::library::test
