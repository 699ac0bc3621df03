// The repair-spot editor's geometry, hit test, drags and clicks, on a
// session over the mock engine. The photo lies at 100…700 × 50…450 on the
// canvas, so one image unit is 600 points across and 400 down, and radii
// are measured against 400.

#include "bridge/mock_engine.h"
#include "develop/spot_overlay_model.h"
#include "qt_event_loop.h"
#include "session/edit_session.h"
#include "session/viewport_physics.h"
#include "session/viewport_state.h"

#include <gtest/gtest.h>

#include <QLineF>

namespace vornel::develop {
namespace {

using bridge::SpotHealM;

class SpotOverlayModelTest : public ::testing::Test {
 protected:
  SpotOverlayModelTest() {
    vornel::test::ensureCoreApplication();
    const QString path = QStringLiteral("/photos/a.jpg");
    session.beginOpen(path);
    session.loadPhoto(engine->open(path).result().value(), path, {});
  }
  void click(QPointF at, QPointF to, bool alt = false) {
    model.dragChanged(at, at, alt, r);
    if (to != at) model.dragChanged(at, to, alt, r);
    model.dragEnded(at, to, r);
  }
  void click(QPointF at) { click(at, at); }
  QString lastLabel() const { return session.history().back().label(); }

  std::shared_ptr<bridge::MockEngine> engine = std::make_shared<bridge::MockEngine>();
  session::EditSession session{engine, {}};
  SpotOverlayModel model{session};
  session::CanvasMap r{session::CropMapping({}, QSize(600, 400)), QRectF(100, 50, 600, 400)};
};

TEST_F(SpotOverlayModelTest, APressGrabsTheRadiusHandleThenTheSourceThenTheDisc) {
  // Destination (400, 250), source (340, 250), radius 12 points.
  const SpotHealM spot;
  struct Case {
    QPointF press;
    SpotHandle handle;
  };
  const Case cases[] = {
      {{412, 250}, SpotHandle::Radius}, {{405, 250}, SpotHandle::Radius},  // inside the disc, near the handle
      {{345, 250}, SpotHandle::Source}, {{400, 264}, SpotHandle::Move},    // a small disc grows to 16
      {{400, 267}, SpotHandle::Pan},
  };
  for (const Case &c : cases) EXPECT_EQ(SpotOverlayModel::hitTest(spot, c.press, r), c.handle) << c.press.y();
  EXPECT_EQ(SpotOverlayModel::hitTest(std::nullopt, {400, 250}, r), SpotHandle::Pan);

  const QList<SpotHealM> spots{SpotHealM{.dx = 0.5, .dy = 0.5, .radius = 0.1}, SpotHealM{.dx = 0.55, .dy = 0.5},
                               SpotHealM{.dx = 0.1, .dy = 0.1, .radius = 0.01}};
  EXPECT_EQ(SpotOverlayModel::spotAt(spots, {430, 250}, r), 0);      // both hold it: the earlier wins
  EXPECT_EQ(SpotOverlayModel::spotAt(spots, {160 + 15, 90}, r), 2);  // a 4-point spot, from 15 away
  EXPECT_EQ(SpotOverlayModel::spotAt(spots, {160 + 17, 90}, r), std::nullopt);
}

TEST_F(SpotOverlayModelTest, AClickAddsOrSelectsAndLongerTravelPans) {
  click({250, 150});
  ASSERT_EQ(session.doc().spots.size(), 1);
  EXPECT_EQ(session.doc().spots[0].dx, 0.25);
  EXPECT_EQ(session.doc().spots[0].dy, 0.25);
  click({550, 350}, {553, 350});  // 3 points is still a click
  ASSERT_EQ(session.doc().spots.size(), 2);
  EXPECT_EQ(session.doc().selectedSpotIndex, 1);
  click({255, 152});  // inside the first
  EXPECT_EQ(session.doc().spots.size(), 2);
  EXPECT_EQ(session.doc().selectedSpotIndex, 0);
  click({50, 20});  // in the surround: at the photo's corner
  EXPECT_EQ(session.doc().spots.last().dx, 0);
  EXPECT_EQ(session.doc().spots.last().dy, 0);
  EXPECT_EQ(lastLabel(), "Add Spot");

  session.updateCanvasSize({800, 500});
  session.setZoomScale(2);
  const qsizetype spots = session.doc().spots.size();
  click({700, 450}, {4000, 454});  // far past the limit: settles back at it
  EXPECT_EQ(session.doc().spots.size(), spots);
  const QPointF limits = session::ViewportPhysics::panLimits(session.photoWidth(), session.photoHeight(), {800, 500},
                                                             session.displayInset(), 2);
  ASSERT_GT(limits.x(), 0);
  EXPECT_DOUBLE_EQ(session.viewport().panOffset().x(), limits.x());
}

TEST_F(SpotOverlayModelTest, DragsOfTheSelectedSpotAreOneStepEach) {
  click({400, 250});  // adds the spot at the centre, its source left of it
  const int steps = int(session.history().size());

  click({400 + 12, 250}, {400, 250});  // the radius handle to the centre
  EXPECT_EQ(session.selectedSpot()->radius, SpotOverlayModel::minRadius);
  click({400 + 2, 250}, {2000, 250});
  EXPECT_EQ(session.selectedSpot()->radius, SpotOverlayModel::maxRadius);
  EXPECT_EQ(session.history().size(), steps + 2);
  EXPECT_EQ(lastLabel(), "Spot");

  const SpotHealM before = *session.selectedSpot();
  click({400, 250}, {2000, 260});  // past the photo's edge
  EXPECT_EQ(session.selectedSpot()->dx, 1);
  EXPECT_NEAR(session.selectedSpot()->dy, 0.525, 1e-12);
  EXPECT_EQ(session.selectedSpot()->sx, before.sx);

  click({700, 250}, {160, 90}, true);  // Alt: the source follows the pointer
  EXPECT_NEAR(session.selectedSpot()->sx, 0.1, 1e-12);
  EXPECT_NEAR(session.selectedSpot()->sy, 0.1, 1e-12);
  click({250, 150}, {250, 150}, true);  // an Alt-click sets it
  EXPECT_NEAR(session.selectedSpot()->sx, 0.25, 1e-12);
  EXPECT_EQ(session.history().size(), steps + 5);
  EXPECT_EQ(lastLabel(), "Spot");

  session.selectSpot(std::nullopt);
  click({250, 150}, {250, 150}, true);  // without a selection Alt means nothing: a click adds
  EXPECT_EQ(session.doc().spots.size(), 2);
}

// Cropped and turned a quarter, the photo shows as a portrait picture. A
// click stores the frame point under it, is drawn back there, and its
// source sits beside it on that picture.
TEST_F(SpotOverlayModelTest, OnACroppedTurnedPhotoAClickStoresTheFramePointUnderIt) {
  session.go(bridge::EditorDestination::Heal);
  const bridge::CropM crop{.x = 0.2, .y = 0.2, .w = 0.5, .h = 0.5, .rotateQuarters = 1};
  session.setCrop(crop);
  ASSERT_EQ(session.doc().crop, crop);
  const session::CanvasMap turned = session.canvasMap({800, 500});
  const QRectF shown = turned.rect();
  ASSERT_GT(shown.height(), shown.width());
  const QPointF at = shown.topLeft() + QPointF(0.25 * shown.width(), 0.1 * shown.height());
  model.dragChanged(at, at, false, turned);
  model.dragEnded(at, at, turned);
  ASSERT_EQ(session.doc().spots.size(), 1);
  const SpotHealM spot = session.doc().spots[0];
  // Picture (0.25, 0.1) is (0.325, 0.25) of the turned frame, which the
  // quarter turn took from (0.25, 0.675) of the frame.
  EXPECT_NEAR(spot.dx, 0.25, 1e-9);
  EXPECT_NEAR(spot.dy, 0.675, 1e-9);
  const SpotOnScreen drawn = SpotOverlayModel::onScreen(spot, turned);
  EXPECT_LT(QLineF(drawn.destination, at).length(), 1e-6);
  // The picture is half the frame's width tall.
  const double pointsPerPixel = shown.height() / (0.5 * double(session.photoWidth()));
  EXPECT_NEAR(drawn.radius, spot.radius * double(session.photoHeight()) * pointsPerPixel, 1e-6);
  EXPECT_TRUE(shown.contains(drawn.source));
  EXPECT_NEAR(drawn.source.y(), at.y(), 1e-6);
}

TEST_F(SpotOverlayModelTest, AccessibilityValueAndFeatherRing) {
  EXPECT_EQ(SpotOverlayModel::accessibilityValue(std::nullopt), "No spot selected. Click the image to add one.");
  EXPECT_EQ(SpotOverlayModel::accessibilityValue(SpotHealM{}),
            "destination 50, 50 percent; source 40, 50 percent; radius 3 percent");
  // Radius 12 points: the ring shows once it lies more than half a point in.
  EXPECT_FALSE(SpotOverlayModel::showsFeatherRing(SpotHealM{.feather = 0.04}, r));
  EXPECT_TRUE(SpotOverlayModel::showsFeatherRing(SpotHealM{.feather = 0.05}, r));
}

}  // namespace
}  // namespace vornel::develop
