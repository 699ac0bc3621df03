/*
 * Checks how healing spots are added, selected, dragged and deleted, and which of these become
 * history steps. Adding and deleting are recorded at once and selecting is not recorded at all,
 * while drags and slider writes wait for a delayed commit that joins them into one step. Source
 * and slider edits go to the selected spot, so a spot has to be added or selected first.
 */
#include "session/viewport_state.h"
#include "session_fixture.h"

namespace vornel::session::test {
namespace {

using bridge::SpotHealM;

class SpotsTest : public SessionFixture {
 protected:
  void SetUp() override { install(photo("A")); }
  void settleCommit() {
    ASSERT_TRUE(vornel::test::runEventLoopUntil([&] { return !session.hasPendingCommit(); }, 30000));
  }
  QString lastLabel() const { return session.history().back().label(); }
};

TEST_F(SpotsTest, ANewSpotTakesItsSourceOnTheSameRowInsideThePhoto) {
  struct Case {
    double radius;
    QPointF click, spot, source;
  };
  // The source lies 2.5 radii away but at least 0.08: radius 0.03 would give 0.075 and so uses
  // 0.08, radius 0.1 gives 0.25. It goes left unless that leaves the photo, as 0.2 - 0.25 does,
  // and then right to 0.45.
  const Case cases[] = {
      {0.03, {0.5, 0.4}, {0.5, 0.4}, {0.42, 0.4}},    // to the left, 0.08 away at least
      {0.03, {0.05, 0.4}, {0.05, 0.4}, {0.13, 0.4}},  // no room on the left
      {0.03, {1.3, -0.2}, {1, 0}, {0.92, 0}},         // outside: limited first
      {0.1, {0.2, 0.9}, {0.2, 0.9}, {0.45, 0.9}},     // 2.5 radii
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.click.x());
    session.setSpotRadius(c.radius);
    session.addSpot(c.click);
    const SpotHealM spot = session.doc().spots.last();
    EXPECT_NEAR(spot.dx, c.spot.x(), 1e-12);
    EXPECT_NEAR(spot.dy, c.spot.y(), 1e-12);
    EXPECT_NEAR(spot.sx, c.source.x(), 1e-12);
    EXPECT_NEAR(spot.sy, c.source.y(), 1e-12);
    EXPECT_EQ(spot.radius, c.radius);
    EXPECT_EQ(session.doc().selectedSpotIndex, session.doc().spots.size() - 1);
    EXPECT_EQ(lastLabel(), "Add Spot");
  }
}

TEST_F(SpotsTest, RemovingAndChoosingSpotsKeepsTheSelectionOnTheSameSpot) {
  for (int i = 0; i < 4; ++i) session.addSpot({0.2 * i + 0.1, 0.5});
  session.viewport().setArm(CanvasArm::WbPick);  // removing spots leaves the arm alone
  ASSERT_EQ(session.doc().selectedSpotIndex, 3);

  // The selected spot, at x 0.7, moves from index 3 to 2, and the selection moves with it.
  session.deleteSpot(0);
  EXPECT_EQ(session.doc().selectedSpotIndex, 2);
  EXPECT_DOUBLE_EQ(session.doc().spots[2].dx, 0.7);
  EXPECT_EQ(lastLabel(), "Delete Spot");
  EXPECT_TRUE(session.viewport().wbPickActive());

  const int steps = int(session.history().size());
  session.deleteSpot(3);  // outside the list
  EXPECT_EQ(session.history().size(), steps);

  // Choosing the spot that is already selected clears the selection.
  session.selectSpot(2);
  EXPECT_EQ(session.doc().selectedSpotIndex, std::nullopt);
  session.selectSpot(1);
  EXPECT_EQ(session.doc().selectedSpotIndex, 1);
  EXPECT_EQ(session.history().size(), steps);
  session.deleteSpot(1);
  EXPECT_EQ(session.doc().selectedSpotIndex, std::nullopt);

  session.clearSpots();
  EXPECT_TRUE(session.doc().spots.isEmpty());
  EXPECT_EQ(lastLabel(), "Clear Spots");
}

TEST_F(SpotsTest, DraggingTheSourceOrASliderIsOneStepOnTheSelectedSpot) {
  kit::Binding<double> feather = session.spotBinding(&SpotHealM::feather, -1.0);
  EXPECT_EQ(feather(), -1.0);
  feather.write(0.9);  // nothing selected: nothing changes
  EXPECT_TRUE(session.doc().spots.isEmpty());

  session.addSpot({0.5, 0.5});
  const int steps = int(session.history().size());
  // The y of 1.5 is held to 1, and the five moves end as one step.
  for (int i = 1; i <= 5; ++i) session.setSpotSource({0.1 * i, 1.5});
  settleCommit();
  ASSERT_EQ(session.history().size(), steps + 1);
  EXPECT_EQ(lastLabel(), "Spot");
  EXPECT_NEAR(session.selectedSpot()->sx, 0.5, 1e-12);
  EXPECT_EQ(session.selectedSpot()->sy, 1.0);

  // The binding was made before the spot existed; it looks up the selection on each use.
  feather.write(0.2);
  feather.write(0.25);
  settleCommit();
  EXPECT_EQ(session.history().size(), steps + 2);
  EXPECT_EQ(feather(), 0.25);

  // Passing true records the change at once, so no wait is needed.
  session.updateSelectedSpot(true, [](SpotHealM &spot) { spot.radius = 0.07; });
  EXPECT_EQ(session.history().size(), steps + 3);
  EXPECT_EQ(session.doc().spots[0].radius, 0.07);
}

}  // namespace
}  // namespace vornel::session::test
