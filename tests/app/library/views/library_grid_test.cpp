/*
 * Drives a shown LibraryGrid with made-up mouse, key, context menu and tooltip events, and checks
 * what it reports, exposes to accessibility and paints. Photo records are built in memory and the
 * pictures come from a lambda handed to the ThumbnailProvider. Input enters through apply() as one
 * GridInputs value; results are read from callbacks, from visibleCells() and from grabs of the
 * viewport. The fixture's tests share the setup of one grid with its logs of selections, opens and
 * reloads, while the pixel tests build their own, as each needs its own pictures. Positions are
 * looked up after apply(), since the layout decides them.
 */
#include "library/views/library_grid.h"

#include "library/unreadable_marks.h"

#include <QAccessible>
#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLocale>
#include <QScrollBar>
#include <QToolTip>
#include <QTest>

#include <gtest/gtest.h>

// The application object comes from the folder's global test environment.

namespace vornel::library {
namespace {

// Derives all fields from the two numbers, so a test can rebuild an id instead of keeping it. An
// index divisible by 3 makes a raw: photo(14, 3) has the id /lib/IMG_14_3.dng, photo(14, 4) has
// /lib/IMG_14_4.jpg.
LibraryPhoto photo(int day, int index) {
  LibraryPhoto p;
  p.filename = QStringLiteral("IMG_%1_%2.%3").arg(day).arg(index).arg(index % 3 == 0 ? "dng" : "jpg");
  p.id = QStringLiteral("/lib/") + p.filename;
  p.url = QUrl::fromLocalFile(p.id);
  p.ext = p.filename.section(u'.', -1);
  p.isRaw = p.ext == QLatin1String("dng");
  // Photos of one day share the same noon time, so the capture time cannot tell them apart.
  p.captureDate = QDateTime(QDate(2024, 3, day), QTime(12, 0));
  p.fileModified = *p.captureDate;
  return p;
}

// Two days: 12 photos on 14 March, 7 on 13 March.
QList<DayGroup> days() {
  // Section 0 is the later day, so the path {0, 1} used by the tests is photo(14, 1).
  QList<DayGroup> groups{{QDateTime(QDate(2024, 3, 14), QTime(0, 0)), {}},
                         {QDateTime(QDate(2024, 3, 13), QTime(0, 0)), {}}};
  for (int i = 0; i < 12; ++i) groups[0].photos << photo(14, i);
  for (int i = 0; i < 7; ++i) groups[1].photos << photo(13, i);
  return groups;
}

// One onSelect call as the fixture logs it. The defaulted comparison lets a test compare the whole
// log with an expected list, which pins the number and order of the calls too.
struct Selection {
  QString id;
  GridSelectionMode mode;
  bool operator==(const Selection &) const = default;
};

class LibraryGridTest : public ::testing::Test {
 protected:
  // Wires the callbacks before any input reaches the grid and leaves apply() to the test, so the
  // logs start empty and the first apply() is the first reload counted.
  LibraryGridTest()
      : provider(limits(), [](const QString &, int) {
          // The asked size is ignored: these tests look at layout and events, for which a tiny
          // grey image is enough.
          QImage image(8, 6, QImage::Format_RGB32);
          image.fill(Qt::gray);
          return image;
        }) {
    grid = std::make_unique<LibraryGrid>(provider);
    // The scroll bar's width comes on top, so that about 1000 pixels remain for the cells once the
    // bar shows.
    grid->resize(1000 + grid->verticalScrollBar()->sizeHint().width(), 600);
    grid->coordinator().onSelect = [this](const QString &id, GridSelectionMode mode) { selections.append({id, mode}); };
    grid->coordinator().onOpen = [this](const LibraryPhoto &p) { opened.append(p.id); };
    QObject::connect(grid.get(), &LibraryGrid::reloaded, [this] { ++reloads; });
    grid->show();
    // EXPECT and not ASSERT, because a fatal assertion returns from its function and cannot be
    // used in a constructor.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(grid.get(), 30000));
  }
  // The grid goes first so that it can ask for no more thumbnails once waitForDone() returns. Left
  // to member order it would still be alive during the wait.
  ~LibraryGridTest() override {
    grid.reset();
    provider.waitForDone();
  }

  // Static because the constructor's initialiser list calls it before the fixture's members exist.
  // A single thread has the thumbnails made one at a time.
  static ThumbnailProvider::Limits limits() {
    ThumbnailProvider::Limits l;
    l.threads = 1;
    return l;
  }

  // Fills in the day groups alone, so a test states just the field it is about. Without an
  // argument the grid gets all 19 photos; inputs({}) gives it none.
  GridInputs inputs(QList<DayGroup> groups = days()) const {
    GridInputs in;
    in.dayGroups = std::move(groups);
    return in;
  }

  // Looks the cell up at each call, so the point holds after a scroll, a resize or another
  // apply(). A cell out of view is recorded as a failure, but the test goes on with the null point
  // (0, 0).
  QPoint centreOf(int section, int item) const {
    const QList<LibraryGrid::VisibleCell> cells = grid->visibleCells();
    for (const LibraryGrid::VisibleCell &cell : cells) {
      if (cell.path == GridIndexPath{section, item}) return cell.rect.center().toPoint();
    }
    ADD_FAILURE() << "no visible cell " << section << "," << item;
    return {};
  }

  // Declared before the grid, which is built on it, so it is made first and destroyed last.
  ThumbnailProvider provider;
  std::unique_ptr<LibraryGrid> grid;
  QList<Selection> selections;
  QStringList opened;
  // Tells a refresh in place, which leaves the count alone, from a rebuilt layout, which raises it
  // by one.
  int reloads = 0;
};

TEST_F(LibraryGridTest, ClicksReportTheirModesAndADoubleClickOpensFirst) {
  grid->apply(inputs(), true);
  const QString second = days()[0].photos[1].id;
  struct Case {
    Qt::KeyboardModifiers modifiers;
    GridSelectionMode mode;
  };
  // The last row settles the precedence: with Control and Shift both held, the click adds to the
  // selection and makes no range.
  const Case cases[] = {{Qt::NoModifier, GridSelectionMode::replace},
                        {Qt::ControlModifier, GridSelectionMode::additive},
                        {Qt::ShiftModifier, GridSelectionMode::range},
                        {Qt::ControlModifier | Qt::ShiftModifier, GridSelectionMode::additive}};
  for (const Case &c : cases) {
    // Cleared for each case, so the comparison also fails when one click reports twice.
    selections.clear();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, c.modifiers, centreOf(0, 1));
    EXPECT_EQ(selections, (QList<Selection>{{second, c.mode}}));
  }
  selections.clear();
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(0, 1));
  EXPECT_EQ(opened, QStringList{second});
  // A simulated double click delivers ordinary presses too, so the number of reports is left open
  // and just the last is pinned. The log must hold something before last() may be read.
  ASSERT_FALSE(selections.isEmpty());
  EXPECT_EQ(selections.last(), (Selection{second, GridSelectionMode::replace}));
}

TEST_F(LibraryGridTest, TheGridClaimsItsKeysOnlyWithPhotos) {
  // Qt sends ShortcutOverride before it tries a key as a shortcut; a widget that accepts it gets
  // the key as a plain press instead. Such an event starts out ignored, so true means the grid
  // accepted it.
  const auto claimed = [&](int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent override(QEvent::ShortcutOverride, key, modifiers);
    QApplication::sendEvent(grid.get(), &override);
    return override.isAccepted();
  };
  // With nothing to move to or open, arrows and Return stay free for shortcuts elsewhere in the
  // window.
  grid->apply(inputs({}), true);
  EXPECT_FALSE(claimed(Qt::Key_Left, Qt::NoModifier));
  EXPECT_FALSE(claimed(Qt::Key_Return, Qt::NoModifier));

  grid->apply(inputs(), false);
  EXPECT_TRUE(claimed(Qt::Key_Left, Qt::NoModifier));
  EXPECT_TRUE(claimed(Qt::Key_Down, Qt::ShiftModifier));
  EXPECT_TRUE(claimed(Qt::Key_Return, Qt::NoModifier));
  // The keypad's Enter arrives with KeypadModifier, which must not count as a modifier that turns
  // the key into something else, as Control with Alt does below.
  EXPECT_TRUE(claimed(Qt::Key_Enter, Qt::KeypadModifier));
  EXPECT_FALSE(claimed(Qt::Key_Left, Qt::ControlModifier | Qt::AltModifier));
  EXPECT_FALSE(claimed(Qt::Key_A, Qt::NoModifier));

  grid->setFocus();
  // No photo is focused in the inputs, yet the step right reports item 1: the move counts from
  // item 0.
  QTest::keyClick(grid.get(), Qt::Key_Right, Qt::ShiftModifier);
  ASSERT_EQ(selections.size(), 1);
  EXPECT_EQ(selections[0], (Selection{days()[0].photos[1].id, GridSelectionMode::range}));
  // No new inputs were applied since the move, and the callback merely logs. Return still opens
  // item 1, so the grid has to remember the moved position by itself.
  QTest::keyClick(grid.get(), Qt::Key_Return);
  EXPECT_EQ(opened, QStringList{days()[0].photos[1].id});
}

TEST_F(LibraryGridTest, RightClicksTargetTheSelectionOrTheClickedPhoto) {
  GridInputs in = inputs();
  const QList<LibraryPhoto> first = in.dayGroups[0].photos;
  // Two photos are selected and the first has the focus, so a click on the second shows the
  // difference: the menu acts on both, but its primary path is the clicked photo and not the
  // focused one.
  in.selectedIds = {first[0].id, first[1].id};
  in.focusedId = first[0].id;
  grid->apply(in, true);
  QList<GridContextTargets> menus;
  grid->onContextMenu = [&](const GridContextTargets &targets, const QPoint &) { menus.append(targets); };

  // The event carries two positions: the viewport's finds the cell, the global one says where on
  // the screen the click was.
  const auto rightClick = [&](QPoint at) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid->viewport(), &event);
  };
  rightClick(centreOf(0, 1));
  ASSERT_EQ(menus.size(), 1);
  EXPECT_EQ(menus[0].targets, (QSet<QString>{first[0].id, first[1].id}));
  EXPECT_EQ(menus[0].primaryPath, first[1].id);
  // A right click inside the selection must not report a new one, or the menu would lose its other
  // target.
  EXPECT_TRUE(selections.isEmpty());

  // Item 4 lies outside the selection, so it becomes the sole target and is also reported as a
  // replacing selection, which keeps the menu and the selection in step.
  rightClick(centreOf(0, 4));
  ASSERT_EQ(menus.size(), 2);
  EXPECT_EQ(menus[1].targets, QSet<QString>{first[4].id});
  EXPECT_EQ(selections, (QList<Selection>{{first[4].id, GridSelectionMode::replace}}));
}

TEST_F(LibraryGridTest, CullChangesRefreshInPlaceAndLayoutChangesReload) {
  // Half the usual height makes the two days overflow the viewport, so there is something to
  // scroll.
  grid->resize(grid->width(), 300);
  grid->apply(inputs(), true);
  EXPECT_EQ(reloads, 1);
  grid->verticalScrollBar()->setValue(120);
  // Read back and not assumed to be 120, since a scroll bar clamps a value to its range.
  const int scrolled = grid->verticalScrollBar()->value();

  GridInputs in = inputs();
  // At most six 160-pixel cells fit into 1000 pixels, so item 8 is below the first row and still
  // in view after the scroll.
  const QString id = in.dayGroups[0].photos[8].id;
  // Stars and a reject flag together: the refreshed cell has to take over both, the rating as
  // three stars and the flag as the dim.
  in.cullStates.insert(id, PhotoCullState(3, CullFlag::reject));
  grid->apply(in, false);
  EXPECT_EQ(reloads, 1);
  EXPECT_EQ(grid->verticalScrollBar()->value(), scrolled);
  const GridCellState *state = nullptr;
  for (const auto &cell : grid->visibleCells())
    if (cell.state->currentPhotoId() == id) state = cell.state;
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->starCount(), 3);
  EXPECT_DOUBLE_EQ(state->thumbOpacity(), GridCellState::rejectDim);

  in.thumbSize = 200;
  grid->apply(in, false);
  EXPECT_EQ(reloads, 2);
  // A cell is as wide as the thumbnail size and 20 pixels higher: 200 gives 200 by 220.
  EXPECT_EQ(grid->visibleCells().first().rect.size(), QSizeF(200, 220));

  // The badge counts as a layout change even though the cells keep their size, as the next check
  // shows.
  in.showSharpnessBadge = true;
  grid->apply(in, false);
  EXPECT_EQ(reloads, 3);
  EXPECT_EQ(grid->visibleCells().first().rect.size(), QSizeF(200, 220));

  // The same photos split over days differently.
  QList<DayGroup> split = days();
  // Moves the last photo of the first day to the front of the second: 12 and 7 become 11 and 8.
  // The flat order of the 19 photos is unchanged, so a grid that compared just that would miss it.
  split[1].photos.prepend(split[0].photos.takeLast());
  in.dayGroups = split;
  grid->apply(in, false);
  EXPECT_EQ(reloads, 4);
}

// A pane is made, and its focused photo scrolled to, before the layout gives
// the grid its width; a photographer's own scroll afterwards is left alone.
TEST_F(LibraryGridTest, TheFocusedPhotoStaysInViewOnceTheGridHasItsWidth) {
  QList<DayGroup> groups;
  for (int day = 1; day <= 10; ++day) {
    groups.append({QDateTime(QDate(2024, 3, day), QTime(0, 0)), {}});
    for (int i = 0; i < 20; ++i) groups.last().photos << photo(day, i);
  }
  // Three sections of 20 photos lie above it, at no more than six cells a row: at least 12 rows,
  // far more than a 600-pixel viewport shows without scrolling.
  const GridIndexPath focused{3, 5};
  // A cell cut by the viewport's edge does not count, nor does one that is absent from the visible
  // cells.
  const auto focusedInView = [&] {
    for (const LibraryGrid::VisibleCell &cell : grid->visibleCells())
      if (cell.path == focused) return QRectF(grid->viewport()->rect()).contains(cell.rect);
    return false;
  };

  // Replaces the fixture's grid, which was already shown at full width. The new one has none of
  // the fixture's callbacks, so the logs do not follow it.
  grid = std::make_unique<LibraryGrid>(provider);
  // Narrower than a single 160-pixel cell, so a scroll offset worked out now cannot be right for
  // the final width.
  grid->resize(100, 30);
  GridInputs in = inputs(groups);
  in.focusedId = groups[focused.section].photos[focused.item].id;
  grid->apply(in);
  grid->resize(1000 + grid->verticalScrollBar()->sizeHint().width(), 600);
  grid->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(grid.get(), 30000));
  EXPECT_TRUE(focusedInView()) << "scrolled to " << grid->verticalScrollBar()->value() << " of "
                               << grid->verticalScrollBar()->maximum();

  // Scrolls the focused photo out of view, then changes the width again. Zero is inside every
  // scroll range, so the new range at width 700 cannot move the value by clamping it.
  grid->verticalScrollBar()->setValue(0);
  grid->resize(700, 600);
  EXPECT_EQ(grid->verticalScrollBar()->value(), 0);
}

TEST_F(LibraryGridTest, HeadersShowTheMediumDateAndABareCount) {
  // The header's date follows the default locale, which is shared by the whole process: it is
  // pinned for the expected text and changed back at the end. The checks between are EXPECTs, so a
  // failure does not skip that last step.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  const QList<DayGroup> groups = days();
  EXPECT_EQ(LibraryGrid::headerDateText(groups[0]), "Mar 14, 2024");
  EXPECT_EQ(LibraryGrid::headerCountText(groups[0]), "12");
  const DayGroup single{groups[1].day, {groups[1].photos.first()}};
  EXPECT_EQ(LibraryGrid::headerCountText(single), "1");
  QLocale::setDefault(QLocale::system());
}

TEST_F(LibraryGridTest, TheAccessibleListNamesTheVisibleCellsAndTheirSelection) {
  GridInputs in = inputs();
  const QString selected = in.dayGroups[0].photos[2].id;
  in.selectedIds = {selected};
  grid->apply(in, true);
  // Qt owns and caches the interface, so the test must not delete it.
  QAccessibleInterface *list = QAccessible::queryAccessibleInterface(grid.get());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->role(), QAccessible::List);
  const QList<LibraryGrid::VisibleCell> cells = grid->visibleCells();
  // The list's children are the visible cells in the same order, so one index serves both. A
  // mismatch has to stop the test here, because the loop reads cells[i].
  ASSERT_EQ(list->childCount(), cells.size());
  // More than three cells, so that item 2, the selected one, is there beside unselected ones.
  ASSERT_GT(cells.size(), 3);
  for (int i = 0; i < list->childCount(); ++i) {
    QAccessibleInterface *child = list->child(i);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->text(QAccessible::Name), cells[i].state->filename());
    EXPECT_EQ(child->state().selected, cells[i].state->currentPhotoId() == selected) << i;
    EXPECT_EQ(list->indexOfChild(child), i);
  }
}

// A photo whose marks cannot be read shows a warning sign where its stars
// would be: hovering it, and asking its cell's description, tells why.
TEST_F(LibraryGridTest, AWarningSignForUnreadableMarksTellsWhy) {
  GridInputs in = inputs();
  const QString unreadable = in.dayGroups[0].photos[1].id;
  in.unreadableMarks = {{unreadable, unreadableMarksText()}};
  grid->apply(in, true);
  const QString why = unreadableMarksText();
  // Spelled out once, because the checks below compare against the same function that filled the
  // inputs and would also pass if it returned an empty text.
  ASSERT_EQ(why, "Its ratings and flags can’t be read from its XMP");

  QAccessibleInterface *list = QAccessible::queryAccessibleInterface(grid.get());
  ASSERT_NE(list, nullptr);
  const QList<LibraryGrid::VisibleCell> cells = grid->visibleCells();
  ASSERT_EQ(list->childCount(), cells.size());
  for (int i = 0; i < list->childCount(); ++i) {
    // True for the one cell with the sign; the others must have an empty description. The
    // underscore is needed as signed is a keyword.
    const bool signed_ = cells[i].state->currentPhotoId() == unreadable;
    EXPECT_EQ(list->child(i)->text(QAccessible::Description), signed_ ? why : QString()) << i;
  }

  // A plain cell first: no tooltip was showing before it.
  struct Case {
    int item;
    bool shown;
  };
  for (const Case c : {Case{2, false}, Case{1, true}}) {
    SCOPED_TRACE(c.item);
    const QPoint at = centreOf(0, c.item);
    // Sent directly, so the test need not hover and wait out the tooltip delay.
    QHelpEvent help(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid->viewport(), &help);
    EXPECT_EQ(QToolTip::isVisible(), c.shown);
    if (c.shown) EXPECT_EQ(QToolTip::text(), why);
  }
  // The tooltip is shared by the whole application, and one left open would spoil another test
  // that expects none.
  QToolTip::hideText();
}

// The thumbnail area's corners are rounded: an image that fills the square
// area loses its corners, while one of another aspect ratio sits inside the
// area with square corners of its own.
TEST(LibraryGridThumbnailTest, OnlyAnImageReachingTheAreaCornersLosesThem) {
  // A path with "square" in it gets a square image, others get 3:2: a size of 160 gives 160 by
  // 106, 320 gives 320 by 213.
  ThumbnailProvider provider(ThumbnailProvider::Limits{.threads = 1}, [](const QString &path, int size) {
    QImage image(size, path.contains(QLatin1String("square")) ? size : size * 2 / 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    return image;
  });
  LibraryGrid grid(provider);
  grid.resize(600, 400);
  grid.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid, 30000));
  LibraryPhoto square = photo(14, 1);
  // Just the id and the url change, to carry the word the lambda looks for; the filename stays
  // IMG_14_1.jpg.
  square.id = QStringLiteral("/lib/square.jpg");
  square.url = QUrl::fromLocalFile(square.id);
  LibraryPhoto wide = photo(14, 2);
  GridInputs in;
  in.dayGroups = {{QDateTime(QDate(2024, 3, 14), QTime(0, 0)), {square, wide}}};
  grid.apply(in, true);

  // Leaves room for slight blending, yet a pixel mixed half and half with the backdrop does not
  // pass.
  const auto isRed = [](QRgb pixel) { return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60; };
  QImage shot;
  QList<LibraryGrid::VisibleCell> cells;
  // The thumbnails arrive and fade in.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        // Full opacity alone proves little, as a placeholder can have it too; red at both centres
        // shows that the images are painted. The checks below use the very grab that passed here.
        cells = grid.visibleCells();
        if (cells.size() != 2 || cells[0].state->thumbOpacity() < 1 || cells[1].state->thumbOpacity() < 1) return false;
        shot = grid.viewport()->grab().toImage();
        return isRed(shot.pixel(cells[0].rect.center().toPoint())) &&
               isRed(shot.pixel(cells[1].rect.center().toPoint()));
      },
      30000));
  const QPoint squareCorner = cells[0].rect.topLeft().toPoint();
  const QPoint wideCorner = cells[1].rect.topLeft().toPoint();
  // The 3:2 image spans rows 26 to 133 of the 160-pixel area.
  struct Case {
    const char *what;
    QPoint at;
    bool red;
  };
  // Offsets count from the cell's top-left corner: 80 is the middle column and 159 the last. Rows
  // 28 and 131 stay two rows inside the 3:2 image, clear of its blended edges, while row 10 lies
  // in the empty band above it.
  const Case cases[] = {
      {"square image, area corner", squareCorner, false},
      {"square image, inside the rounding", squareCorner + QPoint(2, 2), true},
      {"square image, middle of the top edge", squareCorner + QPoint(80, 0), true},
      {"3:2 image, band above it", wideCorner + QPoint(0, 10), false},
      {"3:2 image, its own top-left corner", wideCorner + QPoint(0, 28), true},
      {"3:2 image, its own bottom-right corner", wideCorner + QPoint(159, 131), true},
  };
  for (const Case &c : cases) EXPECT_EQ(isRed(shot.pixel(c.at)), c.red) << c.what;
}

// Each photo's thumbnail is one pure colour, by the number that ends its
// name: red, green, blue, red…
QColor gridPhotoColour(const QString &path) {
  static const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
  // /lib/IMG_14_4.jpg yields 4, and 4 % 3 = 1 is green. A last part that is no number counts as 0,
  // red.
  return colours[QFileInfo(path).completeBaseName().section(u'_', -1).toInt() % 3];
}

// The channel that stands out in a pixel (0 red, 1 green, 2 blue), -1 for
// none: the grey backdrop of a cell that shows nothing.
int dominantChannel(QRgb pixel) {
  const int channels[] = {qRed(pixel), qGreen(pixel), qBlue(pixel)};
  // Of equal channels the first is taken, but the loop then finds a lead of 0 and answers -1. A
  // dimmed (120, 20, 20) still answers 0, its lead being 100.
  const int top = int(std::max_element(std::begin(channels), std::end(channels)) - std::begin(channels));
  for (int other = 0; other < 3; ++other)
    if (other != top && channels[top] - channels[other] < 40) return -1;
  return top;
}

// Views switched as a photographer switches filters and collections: a cell
// let go by one view is taken again by the next, often for the very photo it
// showed before. Every cell of every view ends up showing its own photo's
// picture, at the dim of a rejected photo or in full.
TEST(LibraryGridThumbnailTest, EveryCellShowsItsPictureAfterEachViewSwitch) {
  ThumbnailProvider provider(ThumbnailProvider::Limits{.threads = 2}, [](const QString &path, int size) {
    QImage image(size, size * 2 / 3, QImage::Format_RGB32);
    image.fill(gridPhotoColour(path));
    return image;
  });
  LibraryGrid grid(provider);
  // All nine photos must be in view at once, since the wait below compares the visible cells with
  // the full list.
  grid.resize(1000 + grid.verticalScrollBar()->sizeHint().width(), 600);
  grid.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid, 30000));
  QList<LibraryPhoto> photos;
  for (int i = 0; i < 9; ++i) photos << photo(14, i);
  QHash<QString, PhotoCullState> culls;
  // These marks agree with the lists of the cases below, which do the filtering by hand; the grid
  // is handed just the photos to show.
  for (const int i : {0, 4}) culls.insert(photos[i].id, PhotoCullState(1, CullFlag::pick));
  culls.insert(photos[3].id, PhotoCullState(4, CullFlag::pick));
  for (const int i : {1, 5}) culls.insert(photos[i].id, PhotoCullState(0, CullFlag::reject));
  struct Case {
    const char *view;
    QList<int> shown;
  };
  const Case cases[] = {
      {"one photo", {2}},
      {"another photo", {6}},
      {"the first again", {2}},
      {"all", {0, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"picks", {0, 3, 4}},
      {"rejects", {1, 5}},
      {"all again", {0, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"picks, three stars and up", {3}},
      {"all once more", {0, 1, 2, 3, 4, 5, 6, 7, 8}},
  };
  // Photo 2 is blue and photo 6 red, so a cell that kept its picture from the previous view gives
  // itself away. The grid and its provider live on through all the cases, so cells and thumbnails
  // can be reused.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.view);
    GridInputs in;
    in.dayGroups = {{QDateTime(QDate(2024, 3, 14), QTime(0, 0)), {}}};
    for (const int i : c.shown) in.dayGroups[0].photos << photos[i];
    in.cullStates = culls;
    grid.apply(in);
    QList<LibraryGrid::VisibleCell> cells;
    // The thumbnails arrive and fade in to their resting opacity.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          // A rejected photo rests below full opacity, so each cell is compared with its own
          // resting value: waiting for 1 would never end for photos 1 and 5.
          cells = grid.visibleCells();
          return cells.size() == c.shown.size() && std::all_of(cells.begin(), cells.end(), [](const auto &cell) {
                   return !cell.state->image().isNull() && cell.state->thumbOpacity() == cell.state->restingOpacity();
                 });
        },
        30000));
    const QImage shot = grid.viewport()->grab().toImage();
    for (const LibraryGrid::VisibleCell &cell : cells) {
      const QString id = *cell.state->currentPhotoId();
      const QColor expected = gridPhotoColour(id);
      const int channel = expected == Qt::red ? 0 : expected == Qt::green ? 1 : 2;
      // The middle of a cell is row 90, well inside the 3:2 picture. The dominant channel is
      // compared and not the exact colour, so that dimmed photos pass too.
      EXPECT_EQ(dominantChannel(shot.pixel(cell.rect.center().toPoint())), channel) << qPrintable(id);
    }
  }
}

// On a plain screen the provider's double-size thumbnail is reduced to the
// cell: every row of the shown picture comes from the photo, without a gap
// or a seam where one part of the reduction meets the next.
TEST(LibraryGridThumbnailTest, AReducedThumbnailKeepsEveryRowOfThePhoto) {
  // Green rises from 0 at the top row to 255 at the bottom.
  ThumbnailProvider provider(ThumbnailProvider::Limits{.threads = 1}, [](const QString &, int size) {
    QImage image(size, size * 2 / 3, QImage::Format_RGB32);
    // For a size of 320 the image has 213 rows, and row 106 gets 106 * 255 / 212 = 127. The height
    // has to be at least 2, or the divisor is zero.
    for (int y = 0; y < image.height(); ++y)
      std::fill_n(reinterpret_cast<QRgb *>(image.scanLine(y)), image.width(),
                  qRgb(0, y * 255 / (image.height() - 1), 0));
    return image;
  });
  LibraryGrid grid(provider);
  grid.resize(600, 400);
  grid.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid, 30000));
  // The rows below are counted in viewport pixels, which match the grab's pixels at a ratio of 1
  // alone.
  ASSERT_EQ(grid.devicePixelRatioF(), 1.0);
  GridInputs in;
  in.dayGroups = {{QDateTime(QDate(2024, 3, 14), QTime(0, 0)), {photo(14, 1)}}};
  grid.apply(in, true);
  QList<LibraryGrid::VisibleCell> cells;
  // The placeholder shows at full opacity too: wait for the thumbnail.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        cells = grid.visibleCells();
        return cells.size() == 1 && !cells[0].state->image().isNull() && cells[0].state->thumbOpacity() == 1;
      },
      30000));
  const QImage shot = grid.viewport()->grab().toImage();
  // The 3:2 picture fills rows 26 to 133 of the 160-pixel area; a column
  // through its middle, clear of the rounded corners and the badges.
  const QPoint top = cells[0].rect.topLeft().toPoint() + QPoint(80, 0);
  int previous = -1;
  for (int row = 28; row <= 131; ++row) {
    const QRgb pixel = shot.pixel(top + QPoint(0, row));
    SCOPED_TRACE(row);
    // The picture has green alone, so a backdrop seen through a gap would add red and blue.
    EXPECT_LE(qRed(pixel) + qBlue(pixel), 2);
    if (previous >= 0) {
      // 255 levels over about 107 rows make some 2.4 a row. A fall in value means a part is
      // repeated, a rise above 5 that rows are missing.
      EXPECT_GE(qGreen(pixel), previous);
      EXPECT_LE(qGreen(pixel), previous + 5);
    }
    previous = qGreen(pixel);
  }
  // About 4 is due at row 28 and about 250 at row 131. This catches a picture that rises smoothly
  // but is cropped or shifted.
  EXPECT_LT(qGreen(shot.pixel(top + QPoint(0, 28))), 12);
  EXPECT_GT(qGreen(shot.pixel(top + QPoint(0, 131))), 243);
}

}  // namespace
}  // namespace vornel::library

namespace vornel::library {
namespace {

// The rounded square behind a thumbnail leaves its corners to what lies
// beneath: the window's colour under a resting cell, the raised background
// under the hovered one.
TEST(LibraryGridThumbnailTest, TheBackdropCornersShowWhatLiesBeneath) {
  // Null images leave no picture over the backdrop, which is what this test looks at.
  ThumbnailProvider provider(ThumbnailProvider::Limits{.threads = 1}, [](const QString &, int) { return QImage(); });
  LibraryGrid grid(provider);
  grid.resize(600, 400);
  grid.show();
  grid.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&grid, 30000));
  GridInputs in;
  in.dayGroups = {{QDateTime(QDate(2024, 3, 14), QTime(0, 0)), {photo(14, 1), photo(14, 2)}}};
  grid.apply(in, true);
  QList<LibraryGrid::VisibleCell> cells = grid.visibleCells();
  ASSERT_EQ(cells.size(), 2);
  // The pointer rests on the second cell alone, so one grab holds both a resting and a hovered
  // cell.
  QTest::mouseMove(grid.viewport(), cells[1].rect.center().toPoint());
  ASSERT_TRUE(QTest::qWaitFor([&] { return cells[1].state->isHovering(); }, 30000));
  const QImage shot = grid.viewport()->grab().toImage();
  // A pixel on the rounding of each thumbnail area's bottom-left corner
  // (the area is the cell's top 160 rows), and one inside the square.
  const auto at = [&](int cell, QPoint offset) {
    return QColor(shot.pixel(cells[cell].rect.topLeft().toPoint() + offset));
  };
  // Row 158 at the left edge lies on the rounding, where the square covers the pixel in part and
  // what is beneath shows through.
  const auto corner = [&](int cell) { return at(cell, QPoint(0, 158)); };
  const auto inside = [&](int cell) { return at(cell, QPoint(10, 150)); };
  const QColor window = at(0, QPoint(-2, 0));
  const QColor resting = corner(0);
  const QColor hovered = corner(1);
  // The resting corner is a mix, so it lies between the window and the full backdrop. The hovered
  // corner is lighter through the raised background beneath it, while the last check shows that
  // the square itself does not change on hover.
  EXPECT_GT(resting.red(), window.red());
  EXPECT_LT(resting.red(), inside(0).red());
  EXPECT_GT(hovered.red(), resting.red());
  EXPECT_EQ(inside(1), inside(0));
}

}  // namespace
}  // namespace vornel::library
