/*
 * Checks what a canvas nudge does under the crop, mask, heal and edit destinations, with and
 * without modifier keys. The tests choose a destination, nudge, and compare the document, the
 * view, the history size and the engine's pass count. In document coordinates a plain nudge is
 * 0.01, Alt makes it 0.001 and Shift 0.1; Alt also switches from moving a thing to resizing it or
 * moving its other end.
 */
#include "session/viewport_state.h"
#include "session_fixture.h"

namespace vornel::session::test {
namespace {

using bridge::EditorDestination;
using Dir = CanvasNudgeDirection;

constexpr Qt::KeyboardModifiers none = Qt::NoModifier;
constexpr Qt::KeyboardModifiers alt = Qt::AltModifier;
const Qt::KeyboardModifiers shiftAlt = Qt::ShiftModifier | Qt::AltModifier;

class NudgeTest : public SessionFixture {
 protected:
  // The canvas size is set before the photo is installed, and the renders are settled so that pass
  // counts taken later start from an idle engine.
  void SetUp() override {
    session.updateCanvasSize({1000, 800});
    install(photo("A", 3840, 2560));
    settleRenders();
  }
  // Goes to Masks first, because the destination decides what a nudge acts on. The new mask is
  // selected when added, so the shape is applied to it.
  void withMask(const QString &kind, const std::function<void(bridge::LocalMaskM &)> &shape) {
    session.go(EditorDestination::Masks);
    session.addMask(kind);
    session.updateSelectedMask(true, shape);
    settleRenders();
  }
  const bridge::LocalMaskM &mask() const { return session.doc().masks.last(); }
  QString lastLabel() const { return session.history().back().label(); }
};

TEST_F(NudgeTest, CropMovesOrWithAltResizesWithinThePhoto) {
  session.go(EditorDestination::Crop);
  session.nudgeCanvas(Dir::Right, none);
  // A fresh crop fills the photo, so there is no room to the right and x stays at 0. Alt with Left
  // then narrows the width from 1 to 0.999.
  EXPECT_EQ(session.doc().crop.x, 0);
  session.nudgeCanvas(Dir::Left, alt);
  EXPECT_DOUBLE_EQ(session.doc().crop.w, 0.999);
  EXPECT_EQ(lastLabel(), "Crop");
  session.nudgeCanvas(Dir::Down, Qt::ShiftModifier);  // no room below a full-height crop
  EXPECT_EQ(session.doc().crop.y, 0);
}

TEST_F(NudgeTest, ARadialMaskMovesItsCentreOrResizesDownToTheSmallestRadius) {
  struct Case {
    double rx;
    Dir direction;
    Qt::KeyboardModifiers modifiers;
    double expected;
  };
  // The smallest radius is 0.02. At that size Left has no effect and Right gives 0.02 + 0.001 =
  // 0.021, while the large Shift and Alt step from 0.05 stops at 0.02.
  const Case cases[] = {
      {0.02, Dir::Left, alt, 0.02}, {0.02, Dir::Right, alt, 0.021}, {0.05, Dir::Left, shiftAlt, 0.02}};
  for (const Case &c : cases) {
    // Another mask is added on each pass, so mask() reads the one made for the current case.
    withMask("radial", [&](bridge::LocalMaskM &m) { m.radial.rx = c.rx; });
    session.nudgeCanvas(c.direction, c.modifiers);
    EXPECT_NEAR(mask().radial.rx, c.expected, 1e-12);
    EXPECT_EQ(mask().radial.cx, 0.5);
    EXPECT_EQ(lastLabel(), "Mask");
  }
  session.nudgeCanvas(Dir::Up, none);
  EXPECT_NEAR(mask().radial.cy, 0.49, 1e-12);
}

TEST_F(NudgeTest, ALinearMaskMovesTheLineOrWithAltItsSecondEnd) {
  withMask("linear", [](bridge::LocalMaskM &) {});
  const int steps = int(session.history().size());
  session.nudgeCanvas(Dir::Up, none);
  EXPECT_NEAR(mask().linear.y1, 0.14, 1e-12);
  EXPECT_NEAR(mask().linear.y2, 0.84, 1e-12);
  // Alt moves just the second end: y2 goes from 0.84 to 0.839 while y1 stays at 0.14.
  session.nudgeCanvas(Dir::Up, alt);
  EXPECT_NEAR(mask().linear.y1, 0.14, 1e-12);
  EXPECT_NEAR(mask().linear.y2, 0.839, 1e-12);
  EXPECT_EQ(session.history().size(), steps + 2);
}

TEST_F(NudgeTest, ABrushMaskChangesOnlyTheBrushSizeWithAlt) {
  withMask("brush", [](bridge::LocalMaskM &) {});
  session.setBrushSize(0.59);
  const int steps = int(session.history().size());
  const int passes = engine->passes();
  // A plain nudge has nothing to move on a brush mask, and it does not even ask for a render.
  session.nudgeCanvas(Dir::Right, none);
  EXPECT_EQ(session.brushSize(), 0.59);
  EXPECT_EQ(engine->passes(), passes);
  session.nudgeCanvas(Dir::Right, shiftAlt);
  EXPECT_EQ(session.brushSize(), 0.6);
  // The brush size is not part of the edit, so the change costs one render pass but no history
  // step.
  EXPECT_EQ(session.history().size(), steps);
  EXPECT_EQ(engine->passes(), passes + 1);
}

TEST_F(NudgeTest, HealMovesTheSpotOrWithAltItsSource) {
  session.go(EditorDestination::Heal);
  session.nudgeCanvas(Dir::Down, none);  // no spot selected: nothing at all
  EXPECT_EQ(session.history().size(), 1);
  // The new spot is selected at once, which gives the nudges a target. Alt moves sy, the source;
  // without Alt the spot's own dx moves.
  session.addSpot({0.5, 0.5});
  session.nudgeCanvas(Dir::Down, alt);
  EXPECT_NEAR(session.selectedSpot()->sy, 0.501, 1e-12);
  EXPECT_EQ(session.selectedSpot()->dy, 0.5);
  session.nudgeCanvas(Dir::Right, Qt::ShiftModifier);
  EXPECT_NEAR(session.selectedSpot()->dx, 0.6, 1e-12);
  EXPECT_EQ(lastLabel(), "Spot");
}

TEST_F(NudgeTest, EditPansOnlyAZoomedViewAndStaysWithinItsLimits) {
  const int passes = engine->passes();
  // At fit zoom there is nothing to pan, so neither the offset nor the pass count changes.
  session.nudgeCanvas(Dir::Left, none);
  EXPECT_EQ(session.viewport().panOffset(), QPointF());
  EXPECT_EQ(engine->passes(), passes);

  session.setZoomScale(2);
  settleRenders();
  const int zoomed = engine->passes();
  session.nudgeCanvas(Dir::Left, none);
  EXPECT_EQ(session.viewport().panOffset(), QPointF(-24, 0));
  EXPECT_EQ(engine->passes(), zoomed + 1);
  session.nudgeCanvas(Dir::Up, alt);
  EXPECT_NEAR(session.viewport().panOffset().y(), -2.4, 1e-12);
  // At zoom 2 the 960 × 640 fit overhangs the 1000-point canvas by 460 on
  // each side.
  for (int i = 0; i < 3; ++i) session.nudgeCanvas(Dir::Left, Qt::ShiftModifier);
  // The zoomed width is 960 * 2 = 1920, which is 920 more than the canvas. Half of that, 460, is
  // the furthest the view may shift to one side.
  EXPECT_EQ(session.viewport().panOffset().x(), -460);
  // Panning is not an edit, so the history still holds just the step from opening.
  EXPECT_EQ(session.history().size(), 1);
}

}  // namespace
}  // namespace vornel::session::test
