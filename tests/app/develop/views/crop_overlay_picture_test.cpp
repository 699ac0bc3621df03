// The crop overlay's picture offscreen: the photo dimmed outside the frame
// and only there, the handles and thirds on the frame, at both pixel ratios;
// and a picture kept across paints that follows every change a fresh one
// would draw differently.

#include "develop/views/crop_overlay_picture.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cstdlib>

namespace vornel::develop {
namespace {

const QColor photoColour(180, 120, 60);
const QSize canvas(1000, 700);
const QRectF photo(50, 40, 900, 600);
// Its frame covers (230, 190)–(680, 490) on the canvas.
const bridge::CropM centred{.x = 0.2, .y = 0.25, .w = 0.5, .h = 0.5};

QImage paintedCanvas(CropOverlayPicture &overlay, const bridge::CropM &crop, const QRectF &r, qreal pixelRatio,
                     QSize size = canvas) {
  QImage target(size * pixelRatio, QImage::Format_RGB32);
  target.setDevicePixelRatio(pixelRatio);
  target.fill(photoColour);
  QPainter painter(&target);
  overlay.paint(painter, crop, r);
  return target;
}

QColor at(const QImage &image, QPointF point) { return image.pixelColor((point * image.devicePixelRatio()).toPoint()); }

bool sameWithinRounding(const QColor &a, const QColor &b) {
  return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 && std::abs(a.blue() - b.blue()) <= 1;
}

const QColor dimmed(90, 60, 30);

TEST(CropOverlayPictureTest, DimsOnlyOutsideTheFrameAndDrawsItsHandlesAndThirds) {
  for (const qreal ratio : {1.0, 2.0}) {
    SCOPED_TRACE(ratio);
    CropOverlayPicture overlay;
    const QImage image = paintedCanvas(overlay, centred, photo, ratio);
    const struct {
      QPointF point;
      QColor expected;
    } cases[] = {
        {{100, 100}, dimmed},                                // on the photo, outside the frame
        {{900, 600}, dimmed},                                // the far corner of the photo
        {{20, 20}, photoColour},                             // outside the photo
        {{300, 250}, photoColour},                           // inside the frame
        {{650, 460}, photoColour}, {{230, 190}, Qt::white},  // the top-left handle
        {{455, 490}, Qt::white},                             // the bottom edge's handle
    };
    for (const auto &c : cases) {
      SCOPED_TRACE(testing::Message() << c.point.x() << ", " << c.point.y());
      EXPECT_TRUE(sameWithinRounding(at(image, c.point), c.expected)) << at(image, c.point).name().toStdString();
    }
    // A third, 150 points in, lightens the photo beneath it.
    EXPECT_GT(std::max(at(image, {379.5, 300}).red(), at(image, {380.5, 300}).red()), photoColour.red() + 3);
  }
}

TEST(CropOverlayPictureTest, AKeptPictureFollowsEveryChangeAsAFreshOneWould) {
  bridge::CropM turned = centred;
  turned.angle = 7;
  bridge::CropM moved = centred;
  moved.x = 0.3;
  const struct {
    const char *change;
    bridge::CropM crop;
    QRectF r;
    qreal ratio;
    QSize size;
  } steps[] = {
      {"first paint", centred, photo, 1, canvas},
      {"the same again", centred, photo, 1, canvas},
      {"crop moved", moved, photo, 1, canvas},
      {"crop turned", turned, photo, 1, canvas},
      {"photo moved (pan)", turned, photo.translated(13.5, -7), 1, canvas},
      {"photo larger (zoom)", turned, photo.adjusted(-80, -60, 80, 60), 1, canvas},
      {"canvas smaller", turned, photo, 1, QSize(800, 600)},
      {"pixel ratio", turned, photo, 2, canvas},
      {"back to the first", centred, photo, 1, canvas},
  };
  CropOverlayPicture kept;
  for (const auto &step : steps) {
    SCOPED_TRACE(step.change);
    CropOverlayPicture fresh;
    EXPECT_EQ(paintedCanvas(kept, step.crop, step.r, step.ratio, step.size),
              paintedCanvas(fresh, step.crop, step.r, step.ratio, step.size));
  }
  // The frame moved right by 90 points: its old left part is dimmed now.
  CropOverlayPicture overlay;
  paintedCanvas(overlay, centred, photo, 1);
  const QImage after = paintedCanvas(overlay, moved, photo, 1);
  EXPECT_TRUE(sameWithinRounding(at(after, {260, 300}), dimmed));
  EXPECT_TRUE(sameWithinRounding(at(after, {700, 300}), photoColour));
}

}  // namespace
}  // namespace vornel::develop
