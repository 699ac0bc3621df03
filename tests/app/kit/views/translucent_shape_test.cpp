// Translucent shapes painted through a scratch picture give the pixels of
// painting them directly: fills and wide outlines exactly, one-pixel
// outlines but where their pieces meet; at whole and fractional places,
// turned, far larger than the picture, at both pixel ratios, over a
// background that is not one colour.

#include "kit/views/translucent_shape.h"

#include "gradient_backdrop.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace vornel::kit {
namespace {

QImage background(qreal ratio) { return test::gradientBackdrop(QSize(240, 160), ratio, QImage::Format_RGB32); }

// How many pixels differ, and by how much at most in any channel.
struct Difference {
  int pixels = 0;
  int largest = 0;
};

Difference difference(const QImage &a, const QImage &b) {
  Difference d;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      if (p == q) continue;
      ++d.pixels;
      d.largest = std::max(
          {d.largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
    }
  return d;
}

TEST(TranslucentShapeTest, PaintsTheSamePixelsAsADirectDrawing) {
  QPainterPath tile;
  tile.addRoundedRect(QRectF(20.4, 12.7, 85.33, 64), 6, 6);
  QPainterPath ring;
  ring.addRoundedRect(QRectF(30.5, 20.5, 150, 110), 6, 6);
  ring.addEllipse(QPointF(120, 80), 50, 30);
  // The frame of a photo zoomed far in, so wide that no picture of all of
  // it can be made: a few of its pixels on the picture.
  QPainterPath zoomed;
  zoomed.addRect(QRectF(-3e8 + 0.5, 40.5, 6e8, 100));
  const QColor wash(10, 132, 255, 46);
  const QColor hairline(255, 255, 255, 20);
  const struct {
    const char *shape;
    QPainterPath path;
    QPen pen;
    QBrush brush;
    QTransform turn;
    // Pixels of a one-pixel outline where its pieces meet, blended once here
    // and twice by a direct drawing: how many at most, and by how much.
    Difference allowed;
  } cases[] = {
      {"filled tile", tile, Qt::NoPen, wash, {}, {}},
      {"hairline outline", tile, QPen(hairline, 1), Qt::NoBrush, {}, {40, 4}},
      {"wide outline", ring, QPen(wash, 2.5), Qt::NoBrush, {}, {}},
      {"thin outline", ring, QPen(QColor(255, 255, 255, 71), 0.5), Qt::NoBrush, {}, {160, 10}},
      {"turned fill",
       ring,
       Qt::NoPen,
       QColor(0, 0, 0, 128),
       QTransform().translate(120, 80).rotate(7).translate(-120, -80),
       {}},
      {"shape off the edge", tile.translated(-40, 120), Qt::NoPen, wash, {}, {}},
      {"outline far beyond the picture", zoomed, QPen(hairline, 1), Qt::NoBrush, {}, {}},
  };
  for (const qreal ratio : {1.0, 2.0}) {
    for (const auto &c : cases) {
      SCOPED_TRACE(testing::Message() << c.shape << " at " << ratio);
      const auto painted = [&](const std::function<void(QPainter &)> &draw) {
        QImage image = background(ratio);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setTransform(c.turn);
        draw(painter);
        return image;
      };
      const QImage direct = painted([&](QPainter &painter) {
        painter.setPen(c.pen);
        painter.setBrush(c.brush);
        painter.drawPath(c.path);
      });
      const QImage scratch = painted([&](QPainter &painter) {
        if (c.pen.style() == Qt::NoPen)
          fillTranslucentPath(painter, c.path, c.brush);
        else
          strokeTranslucentPath(painter, c.path, c.pen);
      });
      const Difference d = difference(scratch, direct);
      EXPECT_LE(d.pixels, c.allowed.pixels);
      EXPECT_LE(d.largest, c.allowed.largest);
      EXPECT_NE(direct, background(ratio));
    }
  }
}

}  // namespace
}  // namespace vornel::kit
