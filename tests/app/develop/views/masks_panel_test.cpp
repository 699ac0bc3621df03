// The Masks panel over the edit session on the mock engine's photo: its
// three looks, the add buttons, the chips and their delete buttons, and
// Clear All Masks.

#include "develop/views/masks_panel.h"
#include "develop/views/tool_chip_list.h"
#include "inspector_fixture.h"
#include "kit/views/bordered_button.h"
#include "kit/views/buttons.h"
#include "kit/views/collapsible_section.h"
#include "qt_event_loop.h"

#include <QLabel>

namespace vornel::develop {
namespace {

// The panel is built inside each test rather than in the constructor, because one test needs it
// over a session of its own without a photo.
class MasksPanelTest : public test::InspectorFixture {
 protected:
  MasksPanel *makePanel() {
    auto *panel = new MasksPanel(session);
    show(panel);
    return panel;
  }
  static void add(MasksPanel *panel, const QString &title) {
    // Matches the button by its text; a title that fits none clicks nothing, and the test notices
    // only through the missing chip.
    for (kit::BorderedButton *button : panel->addButtons())
      if (button->text() == title) button->click();
  }
  static QStringList chipTitles(MasksPanel *panel) {
    QStringList titles;
    for (qsizetype i = 0; i < panel->chips()->count(); ++i)
      titles.append(panel->chips()->selectButton(i)->chip().title);
    return titles;
  }
};

TEST_F(MasksPanelTest, WithoutAPhotoOnlyTheHintShows) {
  // Shares the fixture's engine and default recipe but never loads a photo, which is what puts the
  // panel into its hint-only look.
  session::EditSession empty(engine, session.defaultRecipe());
  auto *panel = new MasksPanel(empty);
  show(panel);
  EXPECT_TRUE(panel->addButtons().isEmpty());
  const QList<QLabel *> labels = panel->findChildren<QLabel *>();
  // Fatal on a mismatch, since the next line reads the first label.
  ASSERT_EQ(labels.size(), 1);
  EXPECT_EQ(labels.first()->text(), MasksPanel::noPhotoHint);
}

TEST_F(MasksPanelTest, AddingSelectingDeletingAndClearingFollowTheDocument) {
  MasksPanel *panel = makePanel();
  ASSERT_EQ(panel->addButtons().size(), 3);
  EXPECT_TRUE(panel->emptyText()->isVisible());
  EXPECT_FALSE(panel->chips()->isVisible());
  EXPECT_FALSE(panel->clearButton()->isVisible());
  EXPECT_TRUE(panel->findChildren<kit::SectionLabel *>().first()->isHidden());

  add(panel, "Radial");
  add(panel, "Linear");
  add(panel, "Brush");
  // Only the last three steps are compared, so whatever history the fixture brings does not
  // matter. Adding records its step at once, without a wait.
  EXPECT_EQ(stepLabels().mid(stepLabels().size() - 3), QStringList({"Add Mask", "Add Mask", "Add Mask"}));
  EXPECT_FALSE(panel->emptyText()->isVisible());
  EXPECT_TRUE(panel->clearButton()->isVisible());
  EXPECT_EQ(chipTitles(panel), QStringList({"1 \u00b7 Radial", "2 \u00b7 Linear", "3 \u00b7 Brush"}));
  EXPECT_TRUE(panel->chips()->selectButton(2)->chip().selected);
  EXPECT_TRUE(panel->editorDivider()->isVisible());
  // Positions count from 0 but the texts from 1, so the button at position 1 deletes "Mask 2".
  EXPECT_EQ(panel->chips()->deleteButton(1)->toolTip(), "Delete Mask 2");
  EXPECT_EQ(panel->chips()->deleteButton(1)->accessibleName(), "Delete Mask 2");

  // Deleting the first keeps the same mask selected, one place up.
  panel->chips()->deleteButton(0)->click();
  // The chips are brought up to date on a later turn of the event loop. Afterwards they are
  // renumbered, and the brush mask has moved from position 2 to 1 with its selection.
  vornel::test::runEventLoopFor(10);
  EXPECT_EQ(chipTitles(panel), QStringList({"1 \u00b7 Linear", "2 \u00b7 Brush"}));
  EXPECT_TRUE(panel->chips()->selectButton(1)->chip().selected);
  EXPECT_EQ(stepLabels().last(), "Delete Mask");

  // The selected chip deselects, and selects again.
  panel->chips()->selectButton(1)->click();
  // No selection is an empty optional, not an index such as -1.
  EXPECT_EQ(session.doc().selectedMaskIndex, std::nullopt);
  EXPECT_FALSE(panel->editorDivider()->isVisible());
  panel->chips()->selectButton(1)->click();
  EXPECT_EQ(session.doc().selectedMaskIndex, 1);

  // A stale selection shows no editor.
  bridge::EditDoc doc = session.doc();
  // With two masks left this is index 2, one past the last. The editor must go, while both chips
  // stay.
  doc.selectedMaskIndex = doc.masks.size();
  session.setDoc(doc);
  EXPECT_FALSE(panel->editorDivider()->isVisible());
  EXPECT_EQ(panel->chips()->count(), 2);

  // Clearing starts from that stale selection, and must still empty the list and bring back the
  // look the panel had before the first mask.
  panel->clearButton()->click();
  vornel::test::runEventLoopFor(10);
  EXPECT_TRUE(session.doc().masks.isEmpty());
  EXPECT_EQ(stepLabels().last(), "Clear Masks");
  EXPECT_TRUE(panel->emptyText()->isVisible());
  EXPECT_FALSE(panel->chips()->isVisible());
}

}  // namespace
}  // namespace vornel::develop
