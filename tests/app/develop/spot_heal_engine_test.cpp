// Heal spots placed through the spot editor, rendered by the real engine: on
// a cropped, straightened photo the dot under the click is healed away in
// the picture the canvas shows, and at 800 % a click beside each edge of a
// crop whose edges lie between pixels lands on the photo pixel under the
// pointer.

#include "develop/spot_overlay_model.h"
#include "dot_photo.h"
#include "engine_session_fixture.h"
#include "picture_edges.h"
#include "session/viewport_state.h"
#include "traced_photo.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>

namespace vornel::develop {
namespace {

using session::test::DotColour;
using test::PictureEdge;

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

TEST_F(SpotHealEngineTest, AClickAt800PercentBesideEachEdgeOfAFractionalCropLandsOnThePixelUnderThePointer) {
  const QSize size(203, 157);
  openThroughEngine(session::test::writeSessionFixture("traced.png", session::test::tracedPhotoPng(size)));
  session->go(bridge::EditorDestination::Heal);
  const QSizeF canvas(900, 700);
  session->updateCanvasSize(canvas);
  const auto render = [&](const std::optional<bridge::CropM> &crop) {
    const bridge::RenderReq request{.photoId = *session->photoId(), .recipe = defaults, .crop = crop};
    const bridge::EngineResult<bridge::GradedBuffer> rendered = engine->renderRaw(request).result();
    EXPECT_TRUE(rendered.ok());
    return rendered.ok() ? session::EditSession::makeImage(rendered.value()) : QImage();
  };
  // The photo's own pixels, as the engine develops them.
  const QImage frame = render(std::nullopt);
  ASSERT_EQ(frame.size(), size);

  // Each edge between pixels: 0.4 or more of a pixel from the one the
  // engine cuts at, left and up on the leading edges, right and down on the
  // trailing ones.
  struct Case {
    const char *name;
    bridge::CropM crop;
  };
  const Case cases[] = {
      {"straight", {.x = 20.6 / 203, .y = 12.4 / 157, .w = 150.51 / 203, .h = 120.45 / 157}},
      {"straight, a quarter turn",
       {.x = 12.4 / 157, .y = 20.6 / 203, .w = 120.45 / 157, .h = 150.51 / 203, .rotateQuarters = 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    session->setCrop(c.crop);
    const QImage picture = render(session->doc().crop);
    ASSERT_EQ(picture.size(), session->shownPictureSize());
    const double zoom = 8 / session->viewportFitScale();
    for (const PictureEdge edge : test::pictureEdges) {
      SCOPED_TRACE(int(edge));
      session->viewport().setZoomAndPan(zoom, test::panShowing(edge, QSizeF(picture.size()) * 8, canvas));
      const session::CanvasMap map = session->canvasMap(canvas);
      ASSERT_NEAR(map.rect().width(), picture.width() * 8, 1e-6);
      ASSERT_TRUE(QRectF(QPointF(), canvas).intersects(map.rect()));
      for (const QPointF &pointer : test::pointsBeside(edge, map.rect(), 8)) {
        const QPoint under = test::pixelUnder(pointer, map.rect(), 8);
        SpotOverlayModel spots(*session);
        spots.dragChanged(pointer, pointer, false, map);
        spots.dragEnded(pointer, pointer, map);
        ASSERT_EQ(session->doc().spots.size(), 1);
        const bridge::SpotHealM spot = session->doc().spots[0];
        const QPoint healed(int(std::floor(spot.dx * size.width())), int(std::floor(spot.dy * size.height())));
        EXPECT_EQ(frame.pixel(healed), picture.pixel(under))
            << "pointer " << pointer.x() << "," << pointer.y() << " over picture pixel " << under.x() << ","
            << under.y() << ", spot on photo pixel " << healed.x() << "," << healed.y();
        session->clearSpots();
      }
    }
  }
}

}  // namespace
}  // namespace vornel::develop
