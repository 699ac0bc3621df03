/*
 * Drives the session's local masks: adding, choosing, deleting and clearing them, writing to the
 * selected one through bindings, painting brush strokes, and turning a sampled pixel into a colour
 * range. The tests install photo A, act on the session, then read back the document, the last
 * history label and the armed canvas tool. The colour pick tests add two masks and leave one pixel
 * request open in the engine, so that the test itself decides when the answer comes and what it
 * holds.
 */
#include "session/viewport_state.h"
#include "session_fixture.h"

namespace vornel::session::test {
namespace {

using bridge::LocalMaskM;

class MasksTest : public SessionFixture {
 protected:
  void SetUp() override { install(photo("A")); }
  QString lastLabel() const { return session.history().back().label(); }
  std::optional<qint64> selection() const { return session.doc().selectedMaskIndex; }
  // Replaces the whole document instead of calling selectMask, because selectMask can disarm the
  // colour pick and clears the selection when given the mask already selected.
  void selectQuietly(std::optional<qint64> index) {
    bridge::EditDoc doc = session.doc();
    doc.selectedMaskIndex = index;
    session.setDoc(doc);
  }
};

TEST_F(MasksTest, ANewMaskCarriesEveryShapeAndIsSelected) {
  session.addMask("radial");
  session.addMask("radial");
  session.addMask("linear");
  EXPECT_EQ(selection(), 2);
  // The mask's kind is linear, yet its radial radii are filled in as well: a new mask holds
  // starting values for both shapes.
  const LocalMaskM mask = session.doc().masks[2];
  EXPECT_EQ(mask.kind, "linear");
  EXPECT_EQ(mask.radial.rx, 0.32);
  EXPECT_EQ(mask.radial.ry, 0.32);
  EXPECT_EQ(mask.linear.y1, 0.15);
  EXPECT_EQ(mask.linear.y2, 0.85);
  EXPECT_EQ(mask.delta, (QMap<QString, double>{{"exposure", 0.35}}));
  EXPECT_EQ(lastLabel(), "Add Mask");
}

TEST_F(MasksTest, RemovingAndChoosingMasksDisarmOnlyWhenTheSelectedOneGoes) {
  struct Case {
    qint64 selected, removed;
    std::optional<qint64> after;
    bool disarmed;
  };
  // With 2 selected, removing 0 shifts the selection to 1, which is still the same mask, so the
  // pick stays armed. Removing the selected 0 clears the selection and disarms. Removing 2 leaves
  // index 0 alone.
  const Case cases[] = {{2, 0, 1, false}, {0, 0, std::nullopt, true}, {0, 2, 0, false}};
  for (const Case &c : cases) {
    // The trace reads as two digits: 20 means mask 2 was selected and mask 0 removed.
    SCOPED_TRACE(c.selected * 10 + c.removed);
    session.clearMasks();
    for (int i = 0; i < 3; ++i) session.addMask("radial");
    selectQuietly(c.selected);
    session.arm(CanvasArm::MaskColorPick);
    session.deleteMask(c.removed);
    EXPECT_EQ(session.doc().masks.size(), 2);
    EXPECT_EQ(selection(), c.after);
    EXPECT_EQ(session.viewport().maskColorPickActive(), !c.disarmed);
    EXPECT_EQ(lastLabel(), "Delete Mask");
  }

  // The last case leaves two masks with 0 selected. The first call therefore selects 1, and the
  // second, on the mask already selected, clears the selection.
  session.selectMask(1);
  session.selectMask(1);
  EXPECT_EQ(selection(), std::nullopt);
  session.arm(CanvasArm::MaskColorPick);
  // Clearing a selection that is already empty changes nothing, so the tool stays armed; choosing
  // mask 0 below does disarm it.
  session.selectMask(std::nullopt);
  EXPECT_EQ(selection(), std::nullopt);
  EXPECT_TRUE(session.viewport().maskColorPickActive());
  session.selectMask(0);
  EXPECT_EQ(session.viewport().arm(), CanvasArm::None);
}

TEST_F(MasksTest, BindingsReachTheSelectedMaskAndAZeroDeltaLeavesNoEntry) {
  kit::ValueBinding contrast = session.maskDeltaBinding("contrast");
  kit::Binding<bool> inverted = session.maskBinding(&LocalMaskM::inverted, false);
  // The accessor returns a reference so that the binding can reach a nested field. The last
  // argument is what the binding reads while no mask is selected.
  kit::ValueBinding feather =
      session.maskBinding([](LocalMaskM &mask) -> double & { return mask.radial.feather; }, -1.0);
  EXPECT_EQ(feather(), -1.0);
  contrast.write(0.4);  // no mask: nothing to write into
  EXPECT_TRUE(session.doc().masks.isEmpty());

  session.addMask("radial");
  contrast.write(0.4);
  EXPECT_EQ(session.doc().masks[0].delta.value("contrast"), 0.4);
  // A value this close to zero counts as zero: the key is removed from the delta instead of being
  // stored, and the binding reads 0.0 again.
  contrast.write(0.0000005);
  EXPECT_FALSE(session.doc().masks[0].delta.contains("contrast"));
  EXPECT_EQ(contrast(), 0.0);
  inverted.write(true);
  feather.write(0.8);
  EXPECT_TRUE(session.doc().masks[0].inverted);
  EXPECT_EQ(feather(), 0.8);
  // Binding writes leave their step pending, so the label can be checked only once the commit has
  // gone through.
  ASSERT_TRUE(vornel::test::runEventLoopUntil([&] { return !session.hasPendingCommit(); }, 30000));
  EXPECT_EQ(lastLabel(), "Mask");
}

TEST_F(MasksTest, AStrokePaintsOnlyABrushMaskAndIsOneStep) {
  session.addMask("radial");
  const bridge::EditDoc radial = session.doc();
  session.beginBrushStroke({0.5, 0.5});
  session.appendBrushPoint({0.6, 0.5});
  EXPECT_EQ(session.doc(), radial);

  session.addMask("brush");
  session.appendBrushPoint({0.6, 0.5});  // no stroke yet
  EXPECT_TRUE(session.doc().masks[1].brush.strokes.isEmpty());

  session.setBrushSize(0.25);
  session.setBrushErase(true);
  // Counted after the size and erase settings, so that the difference below belongs to the stroke
  // alone.
  const int steps = int(session.history().size());
  session.beginBrushStroke({0.1, 0.2});
  // The start point and four appended points make five. They are stored as a flat run of x and y,
  // hence 10 numbers in pts.
  for (int i = 1; i <= 4; ++i) session.appendBrushPoint({0.1 + 0.1 * i, 0.2});
  session.endBrushStroke();
  ASSERT_EQ(session.history().size(), steps + 1);
  EXPECT_EQ(lastLabel(), "Brush");
  // Ending the stroke records its step at once, so there is no wait for the event loop here.
  EXPECT_FALSE(session.hasPendingCommit());
  const bridge::BrushStrokeM stroke = session.doc().masks[1].brush.strokes.value(0);
  EXPECT_EQ(stroke.pts.size(), 10);
  EXPECT_EQ(stroke.size, 0.25);
  EXPECT_TRUE(stroke.erase);

  session.clearBrushStrokes();
  EXPECT_TRUE(session.doc().masks[1].brush.strokes.isEmpty());
  EXPECT_EQ(lastLabel(), "Clear Brush");
}

TEST(MaskHue, IsTheHsvHueOfTheLimitedColour) {
  struct Case {
    double r, g, b, hue;
  };
  // Channels are limited to 0..1 first, so {2, -1, 0} is treated as pure red. Grey has no hue and
  // gives 0. For {1, 0, 0.5} the angle is 60 * (0 - 0.5) = -30, which wraps round to 330.
  const Case cases[] = {{1, 0, 0, 0},       {0, 1, 0, 120}, {0, 0, 1, 240},  {1, 0, 1, 300},
                        {0.5, 0.5, 0.5, 0}, {2, -1, 0, 0},  {1, 0.5, 0, 30}, {1, 0, 0.5, 330}};
  for (const Case &c : cases) EXPECT_NEAR(EditSession::hueDegrees(c.r, c.g, c.b), c.hue, 1e-9) << c.r << c.g << c.b;
}

// Starts with two radial masks, mask 1 selected, the pick armed and one sample asked for but not
// yet answered.
class MaskColourPickTest : public MasksTest {
 protected:
  void SetUp() override {
    MasksTest::SetUp();
    session.addMask("radial");
    session.addMask("radial");
    session.arm(CanvasArm::MaskColorPick);
    session.pickMaskColor({0.3, 0.7});
    ASSERT_EQ(engine->pixelSamples.size(), 1);
    steps = int(session.history().size());
  }
  // Answers the latest request, then runs the event loop briefly so that the reply has time to
  // reach the session before the checks.
  void answer(bridge::EngineResult<QList<double>> sample) {
    engine->pixelSamples.last().answer(std::move(sample));
    vornel::test::runEventLoopFor(50);
  }
  int steps = 0;
};

TEST_F(MaskColourPickTest, AMagentaSampleTurnsTheColourRangeOnAt300Degrees) {
  EXPECT_EQ(engine->pixelSamples[0].request.photoId, "A");
  EXPECT_EQ(engine->pixelSamples[0].request.x, 0.3);
  EXPECT_EQ(library.statusMessages.last(), "Sampling mask colour…");
  answer(QList<double>{1, 0, 1});
  const bridge::ColorRangeM range = session.doc().masks[1].colorRange;
  EXPECT_TRUE(range.on);
  EXPECT_EQ(range.hue, 300);
  EXPECT_EQ(range.range, 0.3);
  EXPECT_EQ(lastLabel(), "Mask Colour Range");
  EXPECT_EQ(library.statusMessages.last(), "Mask colour set (300°)");
  EXPECT_EQ(session.viewport().arm(), CanvasArm::None);
}

TEST_F(MaskColourPickTest, AFailedSampleSaysSoAndDisarms) {
  // Two values instead of three channels count as a failed sample, although the engine did answer.
  answer(QList<double>{0.5, 0.5});
  EXPECT_EQ(library.statusMessages.last(), "Mask colour sample failed");
  EXPECT_EQ(session.viewport().arm(), CanvasArm::None);
  EXPECT_EQ(session.history().size(), steps);
}

TEST_F(MaskColourPickTest, ALateSampleForAnotherMaskOrPhotoChangesNothing) {
  // The sample was asked for while mask 1 was selected, so after this change its answer belongs to
  // another mask.
  selectQuietly(0);
  const bridge::EditDoc before = session.doc();
  answer(QList<double>{1, 0, 1});
  EXPECT_EQ(session.doc(), before);
  EXPECT_EQ(library.statusMessages.last(), "Sampling mask colour…");
  EXPECT_TRUE(session.viewport().maskColorPickActive());

  // Another photo opens while a sample for the first is on its way.
  selectQuietly(1);
  session.pickMaskColor({0.3, 0.7});
  install(photo("B"));
  session.addMask("radial");
  session.addMask("radial");  // the same index is selected on this photo
  // Arming again makes a stale answer visible: had it been accepted, the tool would be disarmed.
  session.arm(CanvasArm::MaskColorPick);
  const bridge::EditDoc photoB = session.doc();
  const int stepsB = int(session.history().size());
  answer(QList<double>{1, 0, 1});
  EXPECT_EQ(session.doc(), photoB);
  EXPECT_EQ(session.history().size(), stepsB);
  EXPECT_EQ(library.statusMessages.last(), "Sampling mask colour…");
  EXPECT_TRUE(session.viewport().maskColorPickActive());
}

}  // namespace
}  // namespace vornel::session::test
