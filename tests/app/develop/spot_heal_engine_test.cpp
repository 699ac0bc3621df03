// A heal spot placed through the spot editor on a cropped, straightened
// photo, rendered by the real engine: the dot under the click is healed
// away in the picture the canvas shows.

#include "develop/spot_overlay_model.h"
#include "dot_photo.h"
#include "engine_session_fixture.h"
#include "session/viewport_state.h"

#include <gtest/gtest.h>

namespace vornel::develop {
namespace {

using session::test::DotColour;

using SpotHealEngineTest = session::test::EngineSessionFixture;

TEST_F(SpotHealEngineTest, ASpotClickedOnADotOfACroppedStraightenedPhotoHealsThatDot) {
  const QString path = session::test::writeSessionFixture(
      "heal_dot.jpg", session::test::dotPhotoJpeg({600, 400}, {{DotColour::Red, {0.58, 0.46}}}, 5));
  openThroughEngine(path);
  session->go(bridge::EditorDestination::Heal);
  const QSizeF canvas(900, 700);
  session->updateCanvasSize(canvas);
  session->setCrop(bridge::CropM{.x = 0.1, .y = 0.1, .w = 0.75, .h = 0.75, .angle = 9.8});
  ASSERT_NEAR(session->doc().crop.angle, 9.8, 1e-9);
  const auto rendered = [&] { return session->previewImage() && !session->isRendering(); };
  ASSERT_TRUE(waitUntil(rendered));
  const QImage before = *session->previewImage();
  ASSERT_EQ(before.size(), bridge::CropM(session->doc().crop).outputSize({600, 400}));

  // The photographer clicks where the dot shows on the canvas.
  const std::optional<QPointF> dot = session::test::dotCentre(before, DotColour::Red);
  ASSERT_TRUE(dot);
  const session::CanvasMap map = session->canvasMap(canvas);
  const QPointF click(map.rect().left() + dot->x() * map.rect().width(),
                      map.rect().top() + dot->y() * map.rect().height());
  SpotOverlayModel spots(*session);
  spots.dragChanged(click, click, false, map);
  spots.dragEnded(click, click, map);
  ASSERT_EQ(session->doc().spots.size(), 1);

  ASSERT_TRUE(waitUntil([&] { return rendered() && session->previewImage()->cacheKey() != before.cacheKey(); }));
  const QImage after = *session->previewImage();
  const QPoint clicked(int(dot->x() * after.width()), int(dot->y() * after.height()));
  EXPECT_FALSE(session::test::showsDot(after.pixelColor(clicked), DotColour::Red));
  EXPECT_EQ(session::test::dotCentre(after, DotColour::Red), std::nullopt);
  // The spot is drawn where it was clicked.
  EXPECT_LT(QLineF(SpotOverlayModel::onScreen(session->doc().spots[0], map).destination, click).length(), 0.5);
}

}  // namespace
}  // namespace vornel::develop
