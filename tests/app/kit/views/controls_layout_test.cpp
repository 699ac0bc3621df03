/*
 * Checks segmented wells, folding sections, fitting rows and window frames by building real
 * widgets, clicking or resizing them and reading their state back. Section states and window
 * frames go through the shared AppDefaults store, so tests set or remove keys there before they
 * build or configure a widget. The fixture starts its tests with motion reduced, which makes a
 * fold end at once; the fold tests turn motion on and wait in the event loop for the end state.
 */
#include "kit/views/buttons.h"
#include "kit/views/collapsible_section.h"
#include "kit/views/fitting_row.h"
#include "kit/views/segmented_well.h"
#include "kit/views/theme.h"
#include "kit/views/window_configurator.h"
#include "basics/app_defaults.h"
#include "widget_test_env.h"

#include <QMenu>
#include <QVBoxLayout>
#include <QTest>

#include <gtest/gtest.h>

namespace vornel::kit {
namespace {

class ControlsLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ensureWidgetApplication();
    // The flags are Reduce Motion, Reduce Transparency and Increase Contrast, in that order. With
    // motion reduced, the outcome of a click can be read on the next line without waiting.
    test::setAccessibility(true, false, false);
  }
};

TEST_F(ControlsLayoutTest, WellWritesOnEveryClickAndFollowsOutsideChanges) {
  // Declared before the well, whose binding captures it by reference, so that it outlives the
  // well.
  QVariant selection = "histogram";
  int writes = 0;
  SegmentedWell well({{"Histogram", "histogram"}, {"Waveform", "waveform"}},
                     Binding<QVariant>{[&] { return selection; },
                                       [&](QVariant v) {
                                         selection = v;
                                         ++writes;
                                       }});
  const QList<QAbstractButton *> segments = well.segments();
  ASSERT_EQ(segments.size(), 2);
  EXPECT_TRUE(segments[0]->isChecked());
  QTest::mouseClick(segments[0], Qt::LeftButton);
  EXPECT_EQ(writes, 1);  // the active one writes again
  EXPECT_TRUE(segments[0]->isChecked());
  QTest::mouseClick(segments[1], Qt::LeftButton);
  EXPECT_EQ(selection, "waveform");
  EXPECT_TRUE(segments[1]->isChecked() && !segments[0]->isChecked());

  selection = "other";
  // Assigning the variable behind the binding tells the well nothing; refresh reads it again, and
  // a value that matches no segment leaves none checked.
  well.refresh();
  EXPECT_FALSE(segments[0]->isChecked() || segments[1]->isChecked());
  EXPECT_TRUE(segments[0]->toolTip().isEmpty());
}

TEST_F(ControlsLayoutTest, EmptyWellIsTwiceItsInsetAndIconSegmentsCarryTheirLabels) {
  QVariant selection;
  SegmentedWell empty({}, Binding<QVariant>{[&] { return selection; }, [&](QVariant v) { selection = v; }});
  // With no segments only the inset is left, 2 on each side.
  EXPECT_EQ(empty.sizeHint(), QSize(4, 4));
  SegmentedWell icons(
      {{"Luma", 0}, {"RGB", 1}}, Binding<QVariant>{[&] { return selection; }, [&](QVariant v) { selection = v; }},
      SegmentedWell::Scale::Micro, std::nullopt, [](const QVariant &) { return QStringLiteral("circle"); });
  // Once an icon is given for the values, the label is found in the tooltip, which is empty for
  // the plain text segments of the test above.
  EXPECT_EQ(icons.segments()[1]->toolTip(), "RGB");
}

// A section with a plain body; `soloTitles` make a family.
std::unique_ptr<CollapsibleSection> section(const QString &title, CollapsibleSection::Options options = {}) {
  return std::make_unique<CollapsibleSection>(title, new QWidget, std::move(options));
}

TEST_F(ControlsLayoutTest, SectionsKeepTheirStateUnderTheirKeyAndShareIt) {
  shell::AppDefaults &store = shell::AppDefaults::store();
  // Drops a state stored by an earlier test or run, so that initiallyExpanded decides how the
  // sections start.
  store.remove(shell::AppStorageKeys::sectionExpanded("Detail"));
  auto first = section("Detail", {.initiallyExpanded = false});
  // The same title means the same storage key, so a click on either header must open or close both
  // bodies, with no call made on the other section.
  auto twin = section("Detail", {.initiallyExpanded = false});
  EXPECT_FALSE(first->isExpanded());
  QTest::mouseClick(first->header(), Qt::LeftButton);
  EXPECT_TRUE(store.truth(shell::AppStorageKeys::sectionExpanded("Detail")));
  EXPECT_TRUE(twin->isExpanded());
  EXPECT_FALSE(twin->body()->isHidden());
  QTest::mouseClick(twin->header(), Qt::LeftButton);
  EXPECT_TRUE(first->body()->isHidden());
}

TEST_F(ControlsLayoutTest, ShowOnlyOpensOneOfTheFamilyButNotASiblingWithItsOwnKey) {
  const QStringList family{"Light", "Color", "Effects"};
  // The titles are stored as open, so a section found closed later was closed by the Alt-click.
  for (const QString &title : family) shell::AppDefaults::store().setSectionExpanded(title, true);
  shell::AppDefaults::store().setSectionExpanded("own-effects", true);
  auto light = section("Light", {.soloTitles = family});
  auto color = section("Color", {.soloTitles = family});
  auto effects = section("Effects", {.storageKey = "own-effects", .soloTitles = family});

  // Color is already open and has to stay so, where a plain toggle would have closed it; Light, a
  // title of the same family, closes.
  QTest::mouseClick(color->header(), Qt::LeftButton, Qt::AltModifier);
  EXPECT_TRUE(color->isExpanded());
  EXPECT_FALSE(light->isExpanded());
  EXPECT_TRUE(effects->isExpanded());  // follows its own key, not the title's

  const std::unique_ptr<QMenu> menu = light->header()->makeContextMenu();
  QStringList entries;
  for (QAction *action : menu->actions()) entries.append(action->isSeparator() ? "—" : action->text());
  EXPECT_EQ(entries, QStringList({"Show Only Light", "Expand All"}));
  // Entry 1 is "Expand All"; it has to bring back Light, which the Alt-click closed.
  menu->actions()[1]->trigger();
  EXPECT_TRUE(light->isExpanded() && color->isExpanded());
}

TEST_F(ControlsLayoutTest, AltClickWithoutAFamilyToggles_AndTheMenuListsResetLast) {
  int resets = 0;
  shell::AppDefaults::store().setSectionExpanded("Grain", true);
  auto grain = section("Grain", {.touched = true, .soloTitles = {"Grain", "Fade"}, .onReset = [&] { ++resets; }});
  auto lone = section("Lone", {.initiallyExpanded = true});
  // Without a family there is nothing to show alone, so Alt makes no difference: the section
  // starts open and the click closes it.
  QTest::mouseClick(lone->header(), Qt::LeftButton, Qt::AltModifier);
  EXPECT_FALSE(lone->isExpanded());

  const std::unique_ptr<QMenu> menu = grain->header()->makeContextMenu();
  QStringList entries;
  for (QAction *action : menu->actions()) entries.append(action->isSeparator() ? "—" : action->text());
  EXPECT_EQ(entries, QStringList({"Show Only Grain", "Expand All", "—", "Reset Grain"}));
  // A separator counts among a menu's actions, so the reset entry has index 3, not 2.
  menu->actions()[3]->trigger();
  EXPECT_EQ(resets, 1);
  // This section has neither a family nor a reset handler, which leaves its menu with nothing to
  // list.
  EXPECT_TRUE(lone->header()->makeContextMenu()->isEmpty());
  EXPECT_FALSE(grain->header()->dotRect().isEmpty());
  EXPECT_EQ(grain->header()->resetAffordance()->toolTip(), "Reset Grain");
}

// A widget of a fixed ideal size.
class Block : public QWidget {
 public:
  Block(int width, int height) : ideal_(width, height) {}
  QSize sizeHint() const override { return ideal_; }

 private:
  QSize ideal_;
};

// A shown window holding a section whose body asks for 120 pt.
struct FoldWindow {
  explicit FoldWindow(const QString &title, bool open) {
    // Stored before the section is built, so the section starts in this state with no fold under
    // way.
    shell::AppDefaults::store().setSectionExpanded(title, open);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new Block(100, 120));
    section = new CollapsibleSection(title, body, {}, &window);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(section);
    // Takes up the spare height of the 400 pt window, so the open body can stay at its ideal 120.
    layout->addStretch(1);
    window.resize(200, 400);
    window.show();
  }
  QWidget *body() const { return section->body(); }
  // A running fold puts a graphics effect on the body and limits its maximum height; it has ended
  // once both are lifted.
  bool settled() const { return !body()->graphicsEffect() && body()->maximumHeight() == QWIDGETSIZE_MAX; }

  QWidget window;
  // Owned by the window as its Qt parent and destroyed with it.
  CollapsibleSection *section;
};

TEST_F(ControlsLayoutTest, SectionsFoldThroughTheSurfaceMotionAndAtOnceUnderReduceMotion) {
  struct Case {
    const char *name;
    bool reduceMotion;
    bool startsOpen;
  };
  for (const Case &c : {Case{"opening", false, false}, Case{"closing", false, true},
                        Case{"opening, reduced", true, false}, Case{"closing, reduced", true, true}}) {
    SCOPED_TRACE(c.name);
    test::setAccessibility(c.reduceMotion, false, false);
    // The cases share one title, and each new window overwrites the state the case before it left
    // in the store.
    FoldWindow fold(QStringLiteral("Fold"), c.startsOpen);
    ASSERT_EQ(fold.body()->isHidden(), !c.startsOpen);
    QTest::mouseClick(fold.section->header(), Qt::LeftButton);
    if (c.reduceMotion) {
      // With motion reduced the state has flipped by the time the click returns: a body that
      // started open is hidden, and one that started closed is shown.
      EXPECT_EQ(fold.body()->isHidden(), c.startsOpen);
      EXPECT_TRUE(fold.settled());
      continue;
    }
    // Under way: shown, fading, passing through part of its height.
    EXPECT_FALSE(fold.body()->isHidden());
    ASSERT_TRUE(fold.body()->graphicsEffect());
    // A fold that jumped to its end would skip the heights between 0 and 120 and run into the time
    // limit. The limit is generous because qWaitFor returns as soon as its condition holds.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return fold.body()->maximumHeight() > 0 && fold.body()->maximumHeight() < 120; }, 30000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return fold.settled(); }, 30000));
    EXPECT_EQ(fold.body()->isHidden(), c.startsOpen);
    // The layout places the opened body on a later turn.
    if (!c.startsOpen) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return fold.body()->height() == 120; }, 30000)) << fold.body()->height();
    }
  }
  test::setAccessibility(true, false, false);
}

TEST_F(ControlsLayoutTest, AFoldReversedMidwayTurnsBackFromWhereItIs) {
  test::setAccessibility(false, false, false);
  FoldWindow fold(QStringLiteral("Fold"), false);
  QTest::mouseClick(fold.section->header(), Qt::LeftButton);
  // Lets the body get at least a third of its 120 pt open, so that there is a partial height to
  // turn back from.
  ASSERT_TRUE(QTest::qWaitFor([&] { return fold.body()->maximumHeight() >= 40; }, 30000));
  QTest::mouseClick(fold.section->header(), Qt::LeftButton);
  // Neither back to nothing nor up to the full height at once.
  const int turned = fold.body()->maximumHeight();
  EXPECT_GT(turned, 0);
  EXPECT_LT(turned, 120);
  EXPECT_FALSE(fold.body()->isHidden());
  EXPECT_TRUE(QTest::qWaitFor([&] { return fold.settled(); }, 30000));
  EXPECT_TRUE(fold.body()->isHidden());
  test::setAccessibility(true, false, false);
}

TEST_F(ControlsLayoutTest, FittingRowKeepsTheLeadingItemsThatFit) {
  struct Case {
    QList<QSize> blocks;
    double width;
    QSize rowSize;
    int shown;
  };
  // The gap between blocks is 6: 50 + 6 + 60 = 116 fits in 120, while the third block would bring
  // it to 116 + 6 + 70 = 192. In the second row 50 + 6 + 80 = 136 is too wide, and filling stops
  // there although 50 + 6 + 10 = 66 would fit. The height is that of the tallest block, shown or
  // not.
  const Case cases[] = {
      {{{50, 10}, {60, 20}, {70, 10}}, 120, {116, 20}, 2},
      {{{50, 10}, {80, 10}, {10, 10}}, 120, {50, 10}, 1},  // the narrow third stays out
      {{{50, 10}, {60, 10}}, 116, {116, 10}, 2},           // an exact fit keeps the last
      {{{130, 30}, {10, 10}}, 120, {0, 30}, 0},            // nothing fits, the height still counts
  };
  for (const Case &c : cases) {
    QWidget host;
    auto *row = new FittingRow(&host);
    QList<QWidget *> widgets;
    for (const QSize &size : c.blocks) {
      widgets.append(new Block(size.width(), size.height()));
      row->addWidget(widgets.back());
    }
    EXPECT_EQ(row->sizeThatFits(c.width), c.rowSize);
    row->setGeometry(QRect(0, 0, int(c.width), 40));
    int shown = 0;
    // The host is not shown, so isVisible would be false for all of the blocks; a width above zero
    // tells the ones that were placed.
    for (QWidget *widget : widgets) shown += widget->width() > 0 ? 1 : 0;
    EXPECT_EQ(shown, c.shown);
    if (c.shown < widgets.size()) {
      // The first block left out must lie at or beyond the row's right end, outside the visible
      // part.
      EXPECT_GE(widgets[c.shown]->x(), int(c.width));
    }
  }
}

TEST_F(ControlsLayoutTest, WindowFrameIsRestoredOnceAndKeptUnderItsFirstName) {
  shell::AppDefaults &store = shell::AppDefaults::store();
  {
    QWidget saved;
    saved.setGeometry(120, 80, 700, 500);
    // Plays the part of a frame saved earlier; the widget it came from is gone before the window
    // is configured.
    store.setValue(windowFrameKey("main"), saved.saveGeometry());
  }
  QWidget window;
  window.resize(300, 200);
  window.show();
  configureWindow(&window, {}, "main");
  EXPECT_EQ(window.size(), QSize(700, 500));
  // Removed so that the check for an empty entry at the end speaks of this test and not of an
  // earlier run.
  store.remove(windowFrameKey("second-display"));
  // The window already keeps its frame under "main". A second name must neither restore another
  // frame nor become the place where later sizes are saved.
  configureWindow(&window, {.accessibilityRequiresOpaque = true}, "second-display");
  EXPECT_EQ(window.size(), QSize(700, 500));
  window.resize(640, 480);
  QWidget restored;
  // Reading the entry into a fresh widget shows that the resize to 640 by 480 was stored under
  // "main" without a further call.
  restored.restoreGeometry(store.data(windowFrameKey("main")));
  EXPECT_EQ(restored.size(), QSize(640, 480));
  EXPECT_TRUE(store.data(windowFrameKey("second-display")).isEmpty());
  EXPECT_EQ(window.palette().color(QPalette::Window), Theme::windowBg());
}

}  // namespace
}  // namespace vornel::kit
