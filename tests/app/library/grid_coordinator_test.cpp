/*
 * Drives the grid's coordinator and geometry without a view: state goes in through apply, keys and
 * clicks arrive as plain calls, and the answers come back through callbacks that a recorder
 * collects. Photos carry one running number across all days, so a test names its target by flat
 * index. Keys move the coordinator's own focus at once, while a click only reports a selection and
 * leaves the one that apply gave. A separate test at the end checks the date text against locale,
 * zone and day.
 */
#include "library/grid_coordinator.h"

#include <gtest/gtest.h>

namespace vornel::library {
namespace {

LibraryPhoto photoNamed(const QString &name) {
  const QString path = "/shoot/" + name + ".jpg";
  LibraryPhoto photo;
  photo.id = path;
  photo.url = QUrl::fromLocalFile(path);
  return photo;
}

// Days of the given sizes; photo k of the whole grid is named "p<k>".
QList<DayGroup> days(std::initializer_list<int> sizes) {
  QList<DayGroup> groups;
  // Runs on across days: sizes {2, 3} give p0 and p1 on the first of March, then p2 to p4 on the
  // second.
  int next = 0;
  int day = 1;
  for (const int size : sizes) {
    DayGroup group{QDateTime(QDate(2024, 3, day++), QTime(0, 0)), {}};
    for (int i = 0; i < size; ++i) group.photos.append(photoNamed(QStringLiteral("p%1").arg(next++)));
    groups.append(group);
  }
  return groups;
}

QString idOf(int k) { return photoNamed(QStringLiteral("p%1").arg(k)).id; }

// Keeps what the coordinator reports, in call order. The callbacks capture this object's address,
// so it must stay in place for as long as the coordinator may call them.
struct Recorder {
  QList<std::pair<QString, GridSelectionMode>> selects;
  QStringList opened;
  QList<GridIndexPath> scrolls;

  void attach(GridCoordinator &coordinator) {
    coordinator.onSelect = [this](const QString &id, GridSelectionMode mode) { selects.append({id, mode}); };
    coordinator.onOpen = [this](const LibraryPhoto &photo) { opened.append(photo.id); };
    coordinator.scrollToItem = [this](GridIndexPath path) { scrolls.append(path); };
  }
};

TEST(GridGeometry, ColumnsFollowTheWidthAndItemsSitOnTheGrid) {
  // Six columns need 6 × 160 + 5 × 4 for the gaps + 16 for the side insets = 996, which fits in
  // 1000; a seventh would need 1160. One column needs 176, so 175 and 0 show that the count never
  // drops below one.
  EXPECT_EQ(GridGeometry::columnCount(1000, 160), 6);
  EXPECT_EQ(GridGeometry::columnCount(160 + 15, 160), 1);
  EXPECT_EQ(GridGeometry::columnCount(0, 160), 1);

  const GridGeometry layout(160, 1000, {7, 2});
  // A 28-high header and a 4 inset put the first row at y = 32. Each item is 20 taller than its
  // thumbnail, and with the gap of 4 the rows are 184 apart. Photo 6 is the seventh, so it starts
  // the second row of six columns.
  EXPECT_EQ(layout.itemRect({0, 0}), QRectF(8, 32, 160, 180));
  EXPECT_EQ(layout.itemRect({0, 6}), QRectF(8, 32 + 184, 160, 180));
  // Second day: its header after the first day's two rows and bottom inset.
  const double secondTop = 28 + 4 + 180 * 2 + 4 + 8;
  EXPECT_EQ(layout.headerRect(1), QRectF(0, secondTop, 1000, 28));
  EXPECT_EQ(layout.itemRect({1, 1}), QRectF(8 + 164, secondTop + 32, 160, 180));
  EXPECT_EQ(layout.contentHeight(), secondTop + 28 + 4 + 180 + 8);

  struct Hit {
    QPointF point;
    std::optional<GridIndexPath> path;
  };
  // Items start every 164 from x = 8: column 5 begins at 828, so x = 829 hits it, while x = 170
  // lies between the first item's end at 168 and the second's start at 172. The second day's
  // header starts at y = 404, so the last point, at y = 444, is inside its first row, which starts
  // at 436.
  for (const Hit &hit : {Hit{{10, 40}, GridIndexPath{0, 0}}, Hit{{8 + 164 * 5 + 1, 40}, GridIndexPath{0, 5}},
                         Hit{{170, 40}, std::nullopt},           // the gap between items
                         Hit{{50, 10}, std::nullopt},            // the header
                         Hit{{8 + 164 * 2, 250}, std::nullopt},  // past the last photo of the row
                         Hit{{180, secondTop + 40}, GridIndexPath{1, 1}}}) {
    EXPECT_EQ(layout.itemAt(hit.point), hit.path) << hit.point.x() << "," << hit.point.y();
  }
  // The band covers y from 200 to 230. Row one ends at 212 and row two starts at 216, so six
  // photos and the single one below them are touched.
  const auto visible = layout.itemsIn(QRectF(0, 200, 1000, 30));
  EXPECT_EQ(visible.size(), 7);  // the end of row one and all of row two
}

TEST(GridCoordinator, ArrowsMoveThroughTheFlatOrderAcrossDays) {
  GridCoordinator grid;
  Recorder recorder;
  recorder.attach(grid);
  // 5 columns: 4 × 164 + 16 + 160 wide.
  grid.setViewportWidth(16 + 5 * 164 - 4);
  GridInputs inputs;
  inputs.dayGroups = days({4, 6});
  struct Case {
    std::optional<int> focus;
    GridKey key;
    Qt::KeyboardModifiers modifiers;
    int target;
    GridSelectionMode mode;
  };
  // Down adds the column count to the flat index, 3 + 5 = 8, whatever day the photo falls in.
  // Moves past either end are clamped: up from 2 would be -3 and gives 0, right from 9 stays at 9,
  // and both still report a selection. Only Shift changes the mode; Control does not add here as
  // it does for a click.
  const Case cases[] = {
      {3, GridKey::down, Qt::NoModifier, 8, GridSelectionMode::replace},
      {9, GridKey::right, Qt::NoModifier, 9, GridSelectionMode::replace},
      {0, GridKey::left, Qt::NoModifier, 0, GridSelectionMode::replace},
      {2, GridKey::up, Qt::NoModifier, 0, GridSelectionMode::replace},
      {2, GridKey::right, Qt::ShiftModifier, 3, GridSelectionMode::range},
      {2, GridKey::right, Qt::ControlModifier, 3, GridSelectionMode::replace},
      {2, GridKey::right, Qt::AltModifier | Qt::MetaModifier, 3, GridSelectionMode::replace},
  };
  for (const Case &c : cases) {
    inputs.focusedId = idOf(*c.focus);
    grid.apply(inputs, true);
    recorder.selects.clear();
    ASSERT_TRUE(grid.handleKeyDown(c.key, c.modifiers));
    ASSERT_EQ(recorder.selects.size(), 1);
    EXPECT_EQ(recorder.selects[0].first, idOf(c.target)) << "from " << *c.focus;
    EXPECT_EQ(recorder.selects[0].second, c.mode);
  }
  // Repeated keys continue from the coordinator's own focus.
  inputs.focusedId = idOf(0);
  // No apply comes between the two keys, so the second has to start from p1, where the first one
  // left the focus.
  grid.apply(inputs, true);
  grid.handleKeyDown(GridKey::right, Qt::NoModifier);
  grid.handleKeyDown(GridKey::right, Qt::NoModifier);
  EXPECT_EQ(recorder.selects.back().first, idOf(2));
}

TEST(GridCoordinator, ReturnOpensTheFocusThenASelectionThenTheFirstPhoto) {
  GridCoordinator grid;
  Recorder recorder;
  recorder.attach(grid);
  GridInputs inputs;
  inputs.dayGroups = days({2, 3});
  grid.apply(inputs, true);
  EXPECT_TRUE(grid.handleKeyDown(GridKey::open, Qt::NoModifier));
  // The focus is still unset here, so the selected p3 is opened; once p4 has the focus below, it
  // wins over that selection.
  inputs.selectedIds = {idOf(3)};
  grid.apply(inputs, false);
  grid.handleKeyDown(GridKey::open, Qt::NoModifier);
  inputs.focusedId = idOf(4);
  grid.apply(inputs, false);
  grid.handleKeyDown(GridKey::open, Qt::NoModifier);
  EXPECT_EQ(recorder.opened, (QStringList{idOf(0), idOf(3), idOf(4)}));

  // With no photos there is nothing to move to or open, and the key is reported as not handled.
  GridCoordinator empty;
  empty.apply({}, true);
  for (const GridKey key : {GridKey::open, GridKey::left, GridKey::down})
    EXPECT_FALSE(empty.handleKeyDown(key, Qt::NoModifier));
}

TEST(GridCoordinator, ClicksAndRightClicksChooseTheirModeAndTargets) {
  GridCoordinator grid;
  Recorder recorder;
  recorder.attach(grid);
  GridInputs inputs;
  inputs.dayGroups = days({3});
  inputs.selectedIds = {idOf(0), idOf(1)};
  grid.apply(inputs, true);
  grid.click({0, 2}, Qt::ControlModifier);
  grid.click({0, 2}, Qt::ShiftModifier);
  // Control wins over Shift when both are held, so this click is additive and not a range.
  grid.click({0, 2}, Qt::ControlModifier | Qt::ShiftModifier);
  grid.click({0, 2}, Qt::NoModifier);
  grid.click({0, 7}, Qt::NoModifier);  // out of range: nothing
  const QList<GridSelectionMode> modes{GridSelectionMode::additive, GridSelectionMode::range,
                                       GridSelectionMode::additive, GridSelectionMode::replace};
  ASSERT_EQ(recorder.selects.size(), modes.size());
  for (int i = 0; i < modes.size(); ++i) EXPECT_EQ(recorder.selects[i].second, modes[i]);

  recorder.selects.clear();
  // The clicks on p2 were only reported, so the selection is still p0 and p1 from apply. A right
  // click inside it targets the whole selection and reports no new one; a right click outside it
  // targets that photo alone and selects it.
  const auto inside = grid.contextTargets({0, 1});
  ASSERT_TRUE(inside);
  EXPECT_EQ(inside->targets, (QSet<QString>{idOf(0), idOf(1)}));
  EXPECT_EQ(inside->primaryPath, idOf(1));
  EXPECT_TRUE(recorder.selects.isEmpty());
  const auto outside = grid.contextTargets({0, 2});
  ASSERT_TRUE(outside);
  EXPECT_EQ(outside->targets, QSet<QString>{idOf(2)});
  ASSERT_EQ(recorder.selects.size(), 1);
  EXPECT_EQ(recorder.selects[0], std::make_pair(idOf(2), GridSelectionMode::replace));
  // There is no second day, so there are no targets.
  EXPECT_FALSE(grid.contextTargets({1, 0}));
}

TEST(GridCoordinator, ReloadsOnlyForIdsDaysSizeAndBadges) {
  GridCoordinator grid;
  GridInputs inputs;
  inputs.dayGroups = days({2, 2});
  EXPECT_TRUE(grid.apply(inputs, true).reload);

  struct Case {
    const char *name;
    std::function<void(GridInputs &)> change;
    bool reload;
    bool newLayout;
  };
  // Ratings, selection, scores and graded images change how a cell looks but not which cells
  // exist, so they need no reload. The day split keeps the same four ids in the same order and
  // moves only the boundary, and that alone must reload. Only the thumbnail size also asks for a
  // new layout.
  const Case cases[] = {
      {"rating", [](GridInputs &in) { in.cullStates[idOf(1)] = PhotoCullState(3, CullFlag::none); }, false, false},
      {"selection", [](GridInputs &in) { in.selectedIds = {idOf(2)}; }, false, false},
      {"scores", [](GridInputs &in) { in.sharpnessScores[idOf(0)] = 2; }, false, false},
      {"graded", [](GridInputs &in) { in.gradedThumbs[idOf(0)] = QImage(4, 4, QImage::Format_RGB32); }, false, false},
      {"thumb size", [](GridInputs &in) { in.thumbSize = 200; }, true, true},
      {"sharpness badge", [](GridInputs &in) { in.showSharpnessBadge = true; }, true, false},
      {"format badge", [](GridInputs &in) { in.showFormatBadge = false; }, true, false},
      {"day split",
       [](GridInputs &in) {
         in.dayGroups = days({3, 1});
       },
       true, false},
      {"order", [](GridInputs &in) { std::swap(in.dayGroups[0].photos[0], in.dayGroups[0].photos[1]); }, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    GridInputs changed = inputs;
    c.change(changed);
    const GridApplyResult result = grid.apply(changed, false);
    EXPECT_EQ(result.reload, c.reload);
    EXPECT_EQ(result.newLayout, c.newLayout);
    // Puts the base inputs back, so the next case differs from the applied state by its own change
    // only.
    grid.apply(inputs, true);
  }
  GridInputs bigger = inputs;
  bigger.thumbSize = 200;
  grid.apply(bigger, false);
  const GridGeometry layout = grid.geometry();
  EXPECT_EQ(layout.itemRect({0, 0}).size(), QSizeF(200, 220));
}

TEST(GridCoordinator, ScrollsToANewFocusOnceAndNeverToOneOutsideTheGrid) {
  GridCoordinator grid;
  Recorder recorder;
  recorder.attach(grid);
  GridInputs inputs;
  inputs.dayGroups = days({3});
  // An id that is in none of the days has no position to scroll to.
  inputs.focusedId = QStringLiteral("/elsewhere.jpg");
  grid.apply(inputs, true);
  grid.apply(inputs, false);
  EXPECT_TRUE(recorder.scrolls.isEmpty());
  inputs.focusedId = idOf(2);
  grid.apply(inputs, false);
  grid.apply(inputs, false);
  // The inner parentheses keep the macro from splitting its argument at the comma between the
  // braces.
  EXPECT_EQ(recorder.scrolls, QList<GridIndexPath>{(GridIndexPath{0, 2})});
}

TEST(GridCoordinator, SoftNeedsTheBadgeAndAScoreBelowEight) {
  GridCoordinator grid;
  GridInputs inputs;
  // The limit is exclusive: 8.0 is not soft and 7.99 is. The ids belong to no day, since the
  // answer depends on the score and the badge setting alone.
  inputs.sharpnessScores = {{"/a", 8.0}, {"/b", 7.99}};
  grid.apply(inputs, true);
  EXPECT_FALSE(grid.isSoftFlag("/b"));
  inputs.showSharpnessBadge = true;
  grid.apply(inputs, false);
  EXPECT_FALSE(grid.isSoftFlag("/a"));
  EXPECT_TRUE(grid.isSoftFlag("/b"));
  EXPECT_FALSE(grid.isSoftFlag("/unscored"));
}

TEST(GridCoordinator, PrefetchCoversOneScreenAboveAndBelow) {
  GridCoordinator grid;
  grid.setViewportWidth(16 + 164 - 4);  // one column, one photo a row
  GridInputs inputs;
  inputs.dayGroups = days({40});
  grid.apply(inputs, true);
  // Rows are 184 apart from y = 32; a 368-high view at row 10 shows rows 10 and 11.
  const QRectF visible(0, 32 + 10 * 184, 176, 2 * 184 - 4);
  QStringList names;
  // The view spans y from 1872 to 2236. One view height above reaches up to 1508, which touches
  // rows 8 and 9, and one below reaches down to 2600, which touches rows 12 and 13. Rows 10 and 11
  // are on screen already and are left out.
  for (const QUrl &file : grid.prefetchFiles(visible)) names.append(file.fileName());
  EXPECT_EQ(names, (QStringList{"p8.jpg", "p9.jpg", "p12.jpg", "p13.jpg"}));
  EXPECT_EQ(grid.thumbnailPixels(), 320);
}

}  // namespace
}  // namespace vornel::library

#include "library/grid_date_text.h"

#include <QLocale>
#include <QTimeZone>

namespace vornel::library {
namespace {

// The texts are kept between calls: each answer must still follow the
// locale, the zone and the day asked for.
TEST(GridDateText, IsTheLocalesMediumDate) {
  // The default locale belongs to the whole process, so it is saved here and put back at the end
  // for the tests that follow.
  const QLocale previous;
  const QDateTime day(QDate(2024, 3, 14), QTime(0, 0));
  // One instant: the morning of the 14th in Tokyo, the evening of the 13th in New York.
  const QDateTime tokyo(QDate(2024, 3, 14), QTime(8, 0), QTimeZone("Asia/Tokyo"));
  // 08:00 in Tokyo is 19:00 on the day before in New York. The two values compare equal as
  // instants, so a kept text must not be found by the instant alone.
  const QDateTime newYork = tokyo.toTimeZone(QTimeZone("America/New_York"));
  struct Case {
    const char *locale;
    QDateTime day;
    const char *text;
  };
  // The fourth case repeats the first after a German one, so a text kept for the same day in
  // another locale would show up as a wrong answer.
  for (const Case &c : {Case{"en_US", day, "Mar 14, 2024"}, Case{"en_US", day.addDays(1), "Mar 15, 2024"},
                        Case{"de_DE", day, "14.03.2024"}, Case{"en_US", day, "Mar 14, 2024"},
                        Case{"en_US", tokyo, "Mar 14, 2024"}, Case{"en_US", newYork, "Mar 13, 2024"}}) {
    SCOPED_TRACE(c.locale + (" " + c.day.toString(Qt::ISODate).toStdString()));
    QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
    EXPECT_EQ(gridDateText(c.day), QString::fromLatin1(c.text));
  }
  QLocale::setDefault(previous);
}

}  // namespace
}  // namespace vornel::library
