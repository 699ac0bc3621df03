// The mapping between the Develop canvas and the photo's frame, without an
// engine: a 3000 × 2000 photo under each kind of crop, its picture laid on
// the canvas at a quarter of its pixels. A canvas point goes to the frame
// point the engine samples there and comes back to itself; the picture's
// centre is the crop's centre, and the corners of turned and mirrored
// pictures are the frame's corners they were turned from.

#include "session/canvas_map.h"

#include <gtest/gtest.h>

#include <QLineF>

#include <cmath>
#include <optional>

namespace vornel::session {
namespace {

using bridge::CropM;

struct CropCase {
  const char *name;
  CropM crop;
  bool flipHorizontal = false;
  bool flipVertical = false;
  // Frame points under the picture's centre and its top-left corner.
  QPointF centre;
  std::optional<QPointF> topLeft;
};

const QSize mapPhoto(3000, 2000);

const CropCase cropCases[] = {
    {"none", CropM{}, false, false, {0.5, 0.5}, QPointF(0, 0)},
    {"offset", CropM{.x = 0.2, .y = 0.2, .w = 0.8, .h = 0.8}, false, false, {0.6, 0.6}, QPointF(0.2, 0.2)},
    // A resampled crop's fractions put 0 and 1 on the centres of the first
    // and last pixels, 2999 and 1999 pixels apart.
    {"straightened",
     CropM{.x = 0.15, .y = 0.15, .w = 0.6, .h = 0.6, .angle = 9.8},
     false,
     false,
     {(0.45 * 2999 + 0.5) / 3000, (0.45 * 1999 + 0.5) / 2000},
     {}},
    {"keystoned across", CropM{.x = 0.1, .y = 0.1, .w = 0.8, .h = 0.8, .horizontal = 60}, false, false, {0.5, 0.5}, {}},
    {"keystoned down", CropM{.x = 0.1, .y = 0.1, .w = 0.8, .h = 0.8, .vertical = -45}, false, false, {0.5, 0.5}, {}},
    {"a quarter turn", CropM{.rotateQuarters = 1}, false, false, {0.5, 0.5}, QPointF(0, 1)},
    {"a quarter turn, cropped",
     CropM{.x = 0.2, .y = 0.2, .w = 0.5, .h = 0.5, .rotateQuarters = 1},
     false,
     false,
     {0.45, 0.55},
     QPointF(0.2, 0.8)},
    {"half a turn", CropM{.rotateQuarters = 2}, false, false, {0.5, 0.5}, QPointF(1, 1)},
    {"three quarters, straightened",
     CropM{.x = 0.2, .y = 0.2, .w = 0.6, .h = 0.6, .angle = -12, .rotateQuarters = 3},
     false,
     false,
     {0.5, 0.5},
     {}},
    {"mirrored across", CropM{}, true, false, {0.5, 0.5}, QPointF(1, 0)},
    {"mirrored down", CropM{.x = 0, .y = 0, .w = 0.5, .h = 0.5}, false, true, {0.25, 0.75}, QPointF(0, 1)},
    {"everything at once",
     CropM{.x = 0.1, .y = 0.15, .w = 0.7, .h = 0.6, .angle = 7, .rotateQuarters = 1, .horizontal = -30, .vertical = 25},
     true,
     false,
     {(0.45 * 2999 + 0.5) / 3000, (0.45 * 1999 + 0.5) / 2000},
     {}},
};

CanvasMap mapFor(const CropCase &c) {
  const CropMapping picture(c.crop, mapPhoto, c.flipHorizontal, c.flipVertical);
  const QSizeF shown = QSizeF(picture.pictureSize()) / 4;
  return {picture, QRectF(QPointF(40, 30), shown)};
}

TEST(CanvasMapTest, CanvasPointsGoToTheFrameAndBackUnderEveryCrop) {
  for (const CropCase &c : cropCases) {
    SCOPED_TRACE(c.name);
    const CanvasMap map = mapFor(c);
    const QRectF r = map.rect();
    ASSERT_TRUE(map.isUsable());
    const QPointF centre = map.frameAt(r.center());
    EXPECT_NEAR(centre.x(), c.centre.x(), 1e-9);
    EXPECT_NEAR(centre.y(), c.centre.y(), 1e-9);
    if (c.topLeft) {
      const QPointF corner = map.frameAt(r.topLeft());
      EXPECT_NEAR(corner.x(), c.topLeft->x(), 1e-9);
      EXPECT_NEAR(corner.y(), c.topLeft->y(), 1e-9);
    }
    for (int i = 0; i <= 6; ++i) {
      for (int j = 0; j <= 6; ++j) {
        const QPointF p = r.topLeft() + QPointF(r.width() * i / 6, r.height() * j / 6);
        const QPointF frame = map.frameAt(p);
        EXPECT_LT(QLineF(map.canvasAt(frame), p).length(), 1e-6) << p.x() << "," << p.y();
      }
    }
  }
}

// A turned picture keeps its pixels square: a step across the canvas is the
// same length in the frame's pixels whichever way it goes, and the frame's
// shorter side is measured at the picture's scale.
TEST(CanvasMapTest, TurnedPicturesKeepTheirScaleInEveryDirection) {
  for (const CropCase &c : cropCases) {
    if (c.crop.horizontal != 0 || c.crop.vertical != 0) continue;
    SCOPED_TRACE(c.name);
    const CanvasMap map = mapFor(c);
    const QPointF at = map.rect().center();
    const auto pixels = [&](QPointF step) {
      const QPointF d = map.frameAt(at + step) - map.frameAt(at);
      return std::hypot(d.x() * (mapPhoto.width() - 1), d.y() * (mapPhoto.height() - 1));
    };
    EXPECT_NEAR(pixels({10, 0}), 40, 0.1);
    EXPECT_NEAR(pixels({0, 10}), 40, 0.1);
    EXPECT_NEAR(map.frameShortSide(), 500, 1);
  }
}

TEST(CanvasMapTest, APointBesideThePictureIsTakenAtItsNearestEdge) {
  const CanvasMap map = mapFor(cropCases[1]);  // offset
  const QRectF r = map.rect();
  const QPointF outside = map.clampedFrameAt(r.topLeft() - QPointF(50, 50));
  EXPECT_NEAR(outside.x(), 0.2, 1e-9);
  EXPECT_NEAR(outside.y(), 0.2, 1e-9);
  EXPECT_LT(map.frameAt(r.topLeft() - QPointF(50, 50)).x(), 0.2);
  EXPECT_FALSE(CanvasMap(CropMapping({}, {}), {}).isUsable());
}

}  // namespace
}  // namespace vornel::session
