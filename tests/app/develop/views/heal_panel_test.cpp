// The Heal panel over the edit session on the mock engine's photo.

#include "develop/views/heal_panel.h"
#include "develop/views/tool_chip_list.h"
#include "inspector_fixture.h"
#include "kit/views/bordered_button.h"
#include "kit/views/buttons.h"
#include "kit/views/param_slider.h"
#include "qt_event_loop.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace vornel::develop {
namespace {

// Drives the panel through its own buttons and fields, then compares chips, titles and visibility
// with the spots held by the session.
class HealPanelTest : public test::InspectorFixture {
 protected:
  HealPanel *makePanel() {
    auto *panel = new HealPanel(session);
    show(panel);
    return panel;
  }
  // Reads the titles from the chips now in the list, so renumbering after a deletion shows up
  // here.
  static QStringList chipTitles(HealPanel *panel) {
    QStringList titles;
    for (qsizetype i = 0; i < panel->chips()->count(); ++i)
      titles.append(panel->chips()->selectButton(i)->chip().title);
    return titles;
  }
};

TEST_F(HealPanelTest, WithoutAPhotoOnlyTheHintShows) {
  // A second session on the same engine that opens no photo, because the fixture's own session
  // already has one.
  session::EditSession empty(engine, session.defaultRecipe());
  auto *panel = new HealPanel(empty);
  show(panel);
  // The button is not made at all in this state, rather than hidden or disabled.
  EXPECT_FALSE(panel->addButton());
  const QList<QLabel *> labels = panel->findChildren<QLabel *>();
  ASSERT_EQ(labels.size(), 1);
  EXPECT_EQ(labels.first()->text(), "Open a photo to retouch spots.");
}

TEST_F(HealPanelTest, SpotsAreAddedSelectedSizedDeletedAndCleared) {
  HealPanel *panel = makePanel();
  EXPECT_TRUE(panel->emptyText()->isVisible());
  EXPECT_EQ(panel->emptyText()->text(),
            "No spots yet. Click a blemish on the canvas to clone it out, then Alt-drag to pick a clean source.");
  EXPECT_FALSE(panel->chips()->isVisible());
  EXPECT_FALSE(panel->clearButton()->isVisible());

  panel->addButton()->click();
  panel->addButton()->click();
  EXPECT_EQ(chipTitles(panel), QStringList({"Spot 1", "Spot 2"}));
  // Adding a spot also selects it, so after two clicks the second chip is the selected one.
  EXPECT_TRUE(panel->chips()->selectButton(1)->chip().selected);
  EXPECT_TRUE(panel->selectedGroup()->isVisible());
  EXPECT_EQ(panel->selectedTitle(), "Spot 2");
  for (const bridge::SpotHealM &spot : session.doc().spots) {
    EXPECT_EQ(spot.dx, 0.5);
    EXPECT_EQ(spot.dy, 0.5);
  }
  EXPECT_EQ(panel->chips()->deleteButton(1)->accessibleName(), "Delete Spot 2");
  EXPECT_EQ(panel->chips()->deleteButton(0)->toolTip(), "Delete Spot 1");

  // Typed sizes are clamped when Return commits them: 0.9 becomes 0.3 and 0 becomes 0.005.
  panel->sizeSlider()->valueField()->setText("0.9");
  QTest::keyClick(panel->sizeSlider()->valueField(), Qt::Key_Return);
  EXPECT_EQ(session.selectedSpot()->radius, 0.3);
  panel->sizeSlider()->valueField()->setText("0");
  QTest::keyClick(panel->sizeSlider()->valueField(), Qt::Key_Return);
  EXPECT_EQ(session.selectedSpot()->radius, 0.005);
  // Lands the typed sizes first, so that the reset to 0.03 can be counted as exactly one step.
  settleHistory();
  const qsizetype steps = session.history().size();
  panel->sizeSlider()->resetButton()->click();
  EXPECT_EQ(session.selectedSpot()->radius, 0.03);
  settleHistory();
  EXPECT_EQ(session.history().size(), steps + 1);
  EXPECT_EQ(stepLabels().last(), "Spot");

  // The selected chip deselects, and the sliders go with it.
  panel->chips()->selectButton(1)->click();
  // A click on the selected chip works as a toggle: the first hides the group and the second
  // brings it back.
  EXPECT_FALSE(panel->selectedGroup()->isVisible());
  panel->chips()->selectButton(1)->click();
  EXPECT_TRUE(panel->selectedGroup()->isVisible());

  // Deleting a spot before the selected one keeps that spot selected.
  panel->addButton()->click();
  // Three spots exist now and the middle one is selected. Deleting index 0 moves the selection
  // from 1 to 0, so it stays on the same spot, and the titles are renumbered to "Spot 1" and "Spot
  // 2".
  session.selectSpot(1);
  panel->chips()->deleteButton(0)->click();
  // Lets queued events run before the chips are read again.
  vornel::test::runEventLoopFor(10);
  EXPECT_EQ(chipTitles(panel), QStringList({"Spot 1", "Spot 2"}));
  EXPECT_EQ(session.doc().selectedSpotIndex, 0);
  EXPECT_EQ(panel->selectedTitle(), "Spot 1");
  EXPECT_EQ(stepLabels().last(), "Delete Spot");

  panel->addButton()->click();
  // Three spots are present at this point, and clearing them must cost one step, not three.
  const qsizetype before = session.history().size();
  panel->clearButton()->click();
  vornel::test::runEventLoopFor(10);
  EXPECT_EQ(session.history().size(), before + 1);
  EXPECT_EQ(stepLabels().last(), "Clear Spots");
  EXPECT_TRUE(panel->emptyText()->isVisible());
  EXPECT_FALSE(panel->chips()->isVisible());
}

}  // namespace
}  // namespace vornel::develop
