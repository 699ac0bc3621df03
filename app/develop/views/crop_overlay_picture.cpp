/*
 * Paints the crop overlay by way of a cached image. paint works out a rectangle of device pixels,
 * has redraw fill the image again when the crop, the photo's rectangle, those pixels or the pixel
 * ratio differ from the stored ones, and then blits it. redraw stores the values it drew for, so
 * the next paint compares against what the image holds.
 */
#include "develop/views/crop_overlay_picture.h"

#include "develop/crop_frame.h"
#include "kit/views/theme.h"
#include "kit/views/translucent_shape.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vornel::develop {

namespace {

using kit::withOpacity;

constexpr double handleSize = 8;
constexpr double handleRadius = 2;

// Onto an empty picture: the dimming first, replacing, then the rest over it.
void drawOverlay(QPainter &painter, const CropFrame &frame, const QRectF &r) {
  const QPolygonF quad({frame.corners[0], frame.corners[1], frame.corners[2], frame.corners[3]});
  painter.setRenderHint(QPainter::Antialiasing);

  QPainterPath dimming;
  // Odd-even filling turns the frame into a hole: a point inside both the rectangle and the quad
  // counts twice and stays clear, while one inside the rectangle alone is dimmed.
  dimming.setFillRule(Qt::OddEvenFill);
  dimming.addRect(r);
  dimming.addPolygon(quad);
  dimming.closeSubpath();
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.fillPath(dimming, withOpacity(Qt::black, 0.5));
  // The lines and handles have to blend with the dimming below them; in Source mode they would
  // replace it.
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

  QPainterPath outline;
  outline.addPolygon(quad);
  outline.closeSubpath();
  kit::strokeTranslucentPath(painter, outline, QPen(withOpacity(Qt::white, 0.9), 1));

  const auto [tl, tr, br, bl] = frame.corners;
  QPainterPath thirds;
  // Points a third and two thirds along opposite edges are joined, so the lines tilt with the
  // frame. With tl at x 0 and tr at x 300, the first line starts at x 100.
  for (const double t : {1.0 / 3, 2.0 / 3}) {
    thirds.moveTo(tl + t * (tr - tl));
    thirds.lineTo(bl + t * (br - bl));
    thirds.moveTo(tl + t * (bl - tl));
    thirds.lineTo(tr + t * (br - tr));
  }
  kit::strokeTranslucentPath(painter, thirds, QPen(withOpacity(Qt::white, 0.28), 0.5));

  // Upright whatever the angle, so they read as grips.
  painter.setPen(QPen(withOpacity(Qt::black, 0.6), 0.5));
  painter.setBrush(Qt::white);
  const auto drawHandle = [&](QPointF centre) {
    painter.drawRoundedRect(QRectF(centre - QPointF(handleSize / 2, handleSize / 2), QSizeF(handleSize, handleSize)),
                            handleRadius, handleRadius);
  };
  for (const QPointF &corner : frame.corners) drawHandle(corner);
  for (const QPointF &middle : frame.edgeMidpoints) drawHandle(middle);
}

// The device pixels the overlay can touch: the photo, the frame and its
// handles with their antialiased edges, within what the painter shows.
QRect touchedPixels(const CropFrame &frame, const QRectF &r, const QRectF &shown, qreal pixelRatio) {
  QRectF reach = r;
  for (const QPointF &corner : frame.corners) reach |= QRectF(corner, QSizeF(0, 0));
  // Half a handle is 4, and 1 more leaves room for its pen and soft edge.
  const double margin = handleSize / 2 + 1;
  reach = reach.adjusted(-margin, -margin, margin, margin) & shown;
  const QRectF pixels(reach.topLeft() * pixelRatio, reach.size() * pixelRatio);
  // Rounds outwards to whole pixels: at a ratio of 1.5 a right edge at 11 falls on 16.5 and
  // becomes 17.
  return pixels.toAlignedRect();
}

}  // namespace

void CropOverlayPicture::paint(QPainter &painter, const bridge::CropM &crop, const QRectF &r) {
  if (r.width() <= 1) return;
  const qreal pixelRatio = painter.device()->devicePixelRatioF();
  const QRect pixels = touchedPixels(CropFrame::of(crop, r), r, QRectF(painter.window()), pixelRatio);
  if (pixels.isEmpty()) return;
  if (image_.isNull() || !(crop == crop_) || r != photoRect_ || pixels != pixels_ || pixelRatio != pixelRatio_)
    redraw(crop, r, pixels, pixelRatio);
  painter.drawImage(QPointF(pixels.topLeft()) / pixelRatio, image_);
}

void CropOverlayPicture::redraw(const bridge::CropM &crop, const QRectF &r, const QRect &pixels, qreal pixelRatio) {
  if (image_.size() != pixels.size()) image_ = QImage(pixels.size(), QImage::Format_ARGB32_Premultiplied);
  image_.setDevicePixelRatio(pixelRatio);
  // A reused image still holds the last overlay and a new one has undefined pixels, so both are
  // cleared before drawing.
  image_.fill(Qt::transparent);
  QPainter painter(&image_);
  // Whole device pixels away from the canvas's origin, so the blit puts
  // every pixel where a direct drawing would.
  painter.translate(-QPointF(pixels.topLeft()) / pixelRatio);
  drawOverlay(painter, CropFrame::of(crop, r), r);
  crop_ = crop;
  photoRect_ = r;
  pixels_ = pixels;
  pixelRatio_ = pixelRatio;
}

}  // namespace vornel::develop
