// A filmstrip tile put together from its kept pictures looks as the tile
// drawn directly does: its thumbnail fitted and cut to the rounded shape,
// the wash and the border over it, the whole tile at its opacity; at both
// pixel ratios, for tiles wider and narrower than their image, over a
// background that is not one colour. The edge band may differ a little: the
// face is cut once instead of laid over a canvas-coloured edge, and a dimmed
// tile's border is laid over its dimmed face.

#include "library/views/filmstrip_tile_pictures.h"

#include "kit/views/theme.h"

#include "gradient_backdrop.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace vornel::library {
namespace {

using kit::Theme;

QImage background(qreal ratio) {
  return vornel::test::gradientBackdrop(QSize(160, 100), ratio, QImage::Format_ARGB32_Premultiplied);
}

// A thumbnail with detail in every direction, so a shifted or scaled face shows.
QImage thumbnail(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x)
      image.setPixel(x, y, qRgb(x * 255 / size.width(), y * 255 / size.height(), (x ^ y) & 0x40 ? 200 : 30));
  return image;
}

int channelDifference(QRgb p, QRgb q) {
  return std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
}

// The tile drawn shape by shape at full opacity.
void drawDirectly(QPainter &painter, const QRectF &rect, const QImage &image,
                  const FilmstripTilePictures::Overlay &over) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath outline;
  outline.addRoundedRect(rect, Theme::radius, Theme::radius);
  painter.fillPath(outline, Theme::canvas());
  painter.save();
  painter.setClipPath(outline);
  const QSizeF fitted = QSizeF(image.size()).scaled(rect.size(), Qt::KeepAspectRatio);
  painter.drawImage(QRectF(rect.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), image);
  painter.restore();
  if (over.wash.alpha() > 0) painter.fillPath(outline, over.wash);
  const double inset = over.borderWidth / 2;
  QPainterPath border;
  border.addRoundedRect(rect.adjusted(inset, inset, -inset, -inset), Theme::radius - inset, Theme::radius - inset);
  painter.strokePath(border, QPen(over.ink, over.borderWidth));
  painter.restore();
}

TEST(FilmstripTilePicturesTest, ATileFromItsPicturesLooksAsOneDrawnDirectly) {
  const QColor accent = Theme::accent();
  const struct {
    const char *look;
    FilmstripTilePictures::Overlay overlay;
    double opacity;
  } looks[] = {
      {"open", {Qt::transparent, Qt::white, 2.5}, 1},
      {"selected, auto sync", {kit::withOpacity(accent, 0.18), accent, 2.5}, 1},
      {"selected", {Qt::transparent, accent, 2}, 0.92},
      {"plain", {Qt::transparent, kit::withOpacity(Qt::white, Theme::hairlineOpacity), 1}, 1},
  };
  const struct {
    const char *shape;
    QSizeF points;
    QSize image;
  } shapes[] = {
      {"landscape", {96, 64}, {128, 85}},
      {"wider than its image", {115, 64}, {128, 32}},
      {"narrow, odd width", {43, 71}, {90, 128}},
  };
  FilmstripTilePictures pictures;  // one for every case: no picture may stand in for another
  for (const qreal ratio : {1.0, 2.0}) {
    for (const auto &shape : shapes) {
      for (const auto &look : looks) {
        SCOPED_TRACE(testing::Message() << look.look << ", " << shape.shape << " at " << ratio);
        const QImage image = thumbnail(shape.image);
        const QRectF rect(QPointF(21, 13.5), shape.points);  // whole device pixels at ratio 2 only
        const QRectF placed = ratio == 1 ? rect.translated(0, 0.5) : rect;
        const FilmstripTilePictures::Tile tile{(placed.size() * ratio).toSize(), ratio};

        QImage layer(background(ratio).size(), QImage::Format_ARGB32_Premultiplied);
        layer.setDevicePixelRatio(ratio);
        layer.fill(Qt::transparent);
        QPainter layerPainter(&layer);
        drawDirectly(layerPainter, placed, image, look.overlay);
        layerPainter.end();
        QImage direct = background(ratio);
        QPainter directPainter(&direct);
        directPainter.setOpacity(look.opacity);
        directPainter.drawImage(QPointF(), layer);
        directPainter.end();

        QImage kept = background(ratio);
        QPainter keptPainter(&kept);
        keptPainter.setOpacity(look.opacity);
        keptPainter.drawImage(placed.topLeft(), pictures.face(tile, Theme::canvas(), image));
        keptPainter.drawImage(placed.topLeft(), pictures.overlay(tile, look.overlay));
        keptPainter.end();

        // The rounded edge and the border: a band 3 points wide inside the
        // tile and 1 outside it.
        QPainterPath inner;
        inner.addRoundedRect(placed.adjusted(3, 3, -3, -3), Theme::radius - 3, Theme::radius - 3);
        QPainterPath outer;
        outer.addRoundedRect(placed.adjusted(-1, -1, 1, 1), Theme::radius + 1, Theme::radius + 1);
        int largestInside = 0, largestEdge = 0;
        for (int y = 0; y < direct.height(); ++y)
          for (int x = 0; x < direct.width(); ++x) {
            const int d = channelDifference(direct.pixel(x, y), kept.pixel(x, y));
            const QPointF centre = (QPointF(x, y) + QPointF(0.5, 0.5)) / ratio;
            if (inner.contains(centre) || !outer.contains(centre))
              largestInside = std::max(largestInside, d);
            else
              largestEdge = std::max(largestEdge, d);
          }
        EXPECT_LE(largestInside, 2);
        // A border a pixel off, or a face scaled wrong, differs by far more.
        EXPECT_LE(largestEdge, 50);
      }
    }
  }
}

}  // namespace
}  // namespace vornel::library
