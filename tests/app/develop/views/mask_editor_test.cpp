// The selected mask's editor inside the Masks panel, over the edit session
// on the mock engine's photo: adjustments, geometry, brush settings and the
// range limits with the colour pick.

#include "develop/views/brush_controls.h"
#include "develop/views/mask_editor.h"
#include "develop/views/masks_panel.h"
#include "develop/views/tool_chip_list.h"
#include "inspector_fixture.h"
#include "kit/views/bordered_button.h"
#include "kit/views/buttons.h"
#include "kit/views/collapsible_section.h"
#include "kit/views/param_slider.h"
#include "qt_event_loop.h"
#include "session/viewport_state.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace vornel::develop {
namespace {

using session::CanvasArm;

// Keeps one Masks panel on show and reaches the editor through it. The editor exists only while a
// mask is selected, so it is fetched anew on each use instead of being stored.
class MaskEditorTest : public test::InspectorFixture {
 protected:
  MaskEditorTest() {
    panel = new MasksPanel(session);
    show(panel);
  }
  MaskEditor *editor() const { return panel->editor(); }
  // Finds a slider by its visible label and reports a missing one by name. It also copes with
  // there being no editor, in which case it returns null.
  kit::ParamSlider *slider(const QString &label) const {
    kit::ParamSlider *found = editor() ? editor()->slider(label) : nullptr;
    EXPECT_TRUE(found) << label.toStdString();
    return found;
  }
  // Setting the text alone is not an entry; the Return key is what commits it, as it would for a
  // user.
  static void type(kit::ParamSlider *slider, const QString &text) {
    slider->valueField()->setText(text);
    QTest::keyClick(slider->valueField(), Qt::Key_Return);
  }
  // Returns a copy of the selected mask, so call it again after each change. It needs a selected
  // mask.
  bridge::LocalMaskM mask() const { return session.selectedMask().value(); }
  bool hasLabel(const QString &text) const {
    for (QLabel *label : editor()->findChildren<QLabel *>())
      if (label->isVisibleTo(panel) && label->text() == text) return true;
    return false;
  }
  void openGeometry() const { QTest::mouseClick(editor()->geometryDisclosure(), Qt::LeftButton); }

  MasksPanel *panel = nullptr;
};

TEST_F(MaskEditorTest, AdjustmentsWriteTheMasksDeltaAndAZeroRemovesItsKey) {
  // Each added mask becomes the selected one, so the editor ends up on the third, the linear mask.
  session.addMask(QStringLiteral("radial"));
  session.addMask(QStringLiteral("radial"));
  session.addMask(QStringLiteral("linear"));
  ASSERT_TRUE(editor());
  EXPECT_EQ(editor()->title(), "Mask 3 \u00b7 Linear");
  EXPECT_EQ(editor()->sliders().size(), 14 + 3);  // the geometry starts folded
  // A new mask already carries an exposure of 0.35, while the other adjustments start at zero.
  EXPECT_EQ(slider("Exposure")->valueField()->text(), "+0.35");
  EXPECT_EQ(slider("Clarity")->valueField()->text(), "+0.00");

  kit::ParamSlider *exposure = slider("Exposure");
  // Typed values are held to the slider's range: -2 is stored as -1, and the 3 typed for Sharpen
  // below as 1. Sharpen is stored under the key "sharpness".
  type(slider("Contrast"), "-2");
  EXPECT_EQ(mask().delta.value("contrast"), -1);
  EXPECT_EQ(slider("Exposure"), exposure);  // rows change in place
  type(slider("Sharpen"), "-0.5");
  EXPECT_FALSE(mask().delta.contains("sharpness"));  // stops at 0, which is no entry
  type(slider("Sharpen"), "3");
  EXPECT_EQ(mask().delta.value("sharpness"), 1);

  // Reset goes to zero and not to the starting 0.35, so once these three are reset no entry is
  // left, not even the exposure the mask was created with.
  for (const char *label : {"Exposure", "Contrast", "Sharpen"}) slider(label)->resetButton()->click();
  EXPECT_TRUE(mask().delta.isEmpty());
  // Slider edits reach history after a pause, so the labels are read only once that has passed.
  settleHistory();
  EXPECT_EQ(stepLabels().last(), "Mask");
}

TEST_F(MaskEditorTest, TheGeometryUnfoldsToTheKindsSlidersAndResetsToTheDefaultMask) {
  session.addMask(QStringLiteral("radial"));
  ASSERT_TRUE(editor()->geometryDisclosure());
  EXPECT_FALSE(editor()->geometryExpanded());
  openGeometry();
  ASSERT_TRUE(editor()->geometryExpanded());
  // Unfolding adds the six radial sliders between the adjustments and the three range limits; the
  // linear kind below adds four.
  EXPECT_EQ(editor()->sliders().size(), 14 + 6 + 3);
  slider("Radius X")->resetButton()->click();
  EXPECT_EQ(mask().radial.rx, 0.3);  // a new mask's 0.32 is not the reset
  type(slider("Rotation"), "200");
  EXPECT_EQ(mask().radial.rot, 180);

  // Another mask keeps the fold open; a kind that is neither radial nor a
  // brush gets the linear sliders.
  bridge::EditDoc doc = session.doc();
  doc.masks.append(doc.masks[0]);
  // The copy keeps its radial values and only its kind changes, to a name the editor has no
  // sliders of its own for.
  doc.masks.last().kind = QStringLiteral("gradient");
  doc.selectedMaskIndex = 1;
  session.setDoc(doc);
  EXPECT_TRUE(editor()->geometryExpanded());
  EXPECT_TRUE(slider("Start Y"));
  EXPECT_EQ(editor()->sliders().size(), 14 + 4 + 3);
  type(slider("End Y"), "0.6");
  EXPECT_EQ(mask().linear.y2, 0.6);

  // A new editor starts folded.
  session.selectMask(1);
  // Selecting the mask that is already selected deselects it and removes the editor; selecting it
  // again builds a new one, which has forgotten the open fold.
  EXPECT_FALSE(editor());
  session.selectMask(1);
  EXPECT_FALSE(editor()->geometryExpanded());
}

TEST_F(MaskEditorTest, ABrushMaskShowsItsBrushAndStrokeCountInsteadOfGeometry) {
  session.addMask(QStringLiteral("brush"));
  vornel::test::runEventLoopFor(10);  // the new rows show on the next turn
  BrushControls *brush = editor()->brushControls();
  ASSERT_TRUE(brush);
  EXPECT_FALSE(editor()->geometryDisclosure());
  EXPECT_TRUE(hasLabel("BRUSH"));
  EXPECT_EQ(brush->strokeCount()->text(), "0 strokes");
  EXPECT_FALSE(brush->clearButton()->isEnabled());

  // A stroke of a single point counts. The label and the Clear button follow at once, with no turn
  // of the event loop between.
  session.beginBrushStroke({0.5, 0.5});
  session.endBrushStroke();
  EXPECT_EQ(brush->strokeCount()->text(), "1 stroke");
  EXPECT_TRUE(brush->clearButton()->isEnabled());

  // Taken before the brush settings change, so that any step they caused would show as a
  // difference.
  const qsizetype steps = session.history().size();
  // The size stops at 0.6, and its reset gives 0.18. Softness is first moved away from its default
  // so that its reset has something to undo.
  type(brush->sizeSlider(), "0.9");
  EXPECT_EQ(session.brushSize(), 0.6);
  brush->sizeSlider()->resetButton()->click();
  EXPECT_EQ(session.brushSize(), 0.18);
  type(brush->softnessSlider(), "0.1");
  brush->softnessSlider()->resetButton()->click();
  EXPECT_EQ(session.brushSoft(), 0.5);
  brush->eraseToggle()->click();
  EXPECT_TRUE(session.brushErase());
  settleHistory();
  EXPECT_EQ(session.history().size(), steps);  // settings of the next stroke, not edits

  // Clearing the strokes is an edit, unlike the settings above, and its step is in history without
  // waiting.
  brush->clearButton()->click();
  EXPECT_EQ(stepLabels().last(), "Clear Brush");
  EXPECT_EQ(brush->strokeCount()->text(), "0 strokes");
}

TEST_F(MaskEditorTest, TheRangeLimitsAndTheColourPick) {
  session.addMask(QStringLiteral("radial"));
  // The two limits do not push each other: low may stand above high, and both are stored as typed.
  // Smooth is held between 0.01 and 0.5.
  type(slider("Luminance Low"), "0.8");
  type(slider("Luminance High"), "0.2");
  EXPECT_EQ(mask().lumRange.lo, 0.8);
  EXPECT_EQ(mask().lumRange.hi, 0.2);
  type(slider("Smooth"), "0");
  EXPECT_EQ(mask().lumRange.smooth, 0.01);
  type(slider("Smooth"), "0.9");
  EXPECT_EQ(mask().lumRange.smooth, 0.5);

  // The pick button exists only while the colour limit is on. Turning the limit on does not arm
  // the pick; the button does, and a second click disarms it.
  EXPECT_FALSE(editor()->pickButton());
  editor()->colourLimitToggle()->click();
  EXPECT_TRUE(mask().colorRange.on);
  EXPECT_FALSE(session.viewport().maskColorPickActive());
  ASSERT_TRUE(editor()->pickButton());
  EXPECT_EQ(slider("Hue")->valueField()->text(), "0.0\u00b0");
  EXPECT_EQ(slider("Range")->valueField()->text(), "0.30");

  editor()->pickButton()->click();
  EXPECT_TRUE(session.viewport().maskColorPickActive());
  editor()->pickButton()->click();
  EXPECT_FALSE(session.viewport().maskColorPickActive());
  // Armed once more so that switching the limit off has a pick to cancel.
  editor()->pickButton()->click();
  editor()->colourLimitToggle()->click();  // off while armed disarms
  EXPECT_FALSE(mask().colorRange.on);
  EXPECT_FALSE(session.viewport().maskColorPickActive());
  EXPECT_FALSE(editor()->pickButton());

  editor()->invertToggle()->click();
  EXPECT_TRUE(mask().inverted);
  EXPECT_EQ(panel->chips()->selectButton(0)->chip().title, "1 \u00b7 Radial (inv)");
}

}  // namespace
}  // namespace vornel::develop
