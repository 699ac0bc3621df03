/*
 * Keeps two pictures in step with a brush mask and composes them on each paint. The paint method
 * first decides whether the finished picture still fits, then rebuilds it, appends to it or leaves
 * it, and blits it; the next stroke goes through drawLive and later ones are drawn directly. The
 * members drawn_ and liveDrawn_ record what the pictures hold, so they must change together with
 * the pixels. Each layer also tracks the rectangle it has drawn in, which limits the blit to that
 * part.
 */
#include "develop/views/brush_stroke_cache.h"

#include "develop/mask_overlay_model.h"
#include "kit/views/theme.h"

#include <QPainter>

#include <algorithm>

namespace vornel::develop {

namespace {

QColor strokeColour(bool erase, double opacity) {
  return kit::withOpacity(erase ? QColor(Qt::red) : kit::Theme::accent(), opacity);
}

QList<BrushStrokeOnScreen> onScreen(QList<bridge::BrushStrokeM> strokes, const session::CanvasMap &map) {
  return MaskOverlayModel::brushOnScreen(bridge::BrushMaskM{std::move(strokes)}, map);
}

// The size test comes first because std::equal would otherwise read past the end of a shorter
// list. Numbers are compared exactly, so one moved point makes the answer false. An empty prefix
// matches any list.
bool startsWith(const QList<double> &list, const QList<double> &prefix) {
  return prefix.size() <= list.size() && std::equal(prefix.cbegin(), prefix.cend(), list.cbegin());
}

}  // namespace

void BrushStrokeCache::Layer::reset(QSize canvasSize, qreal pixelRatio) {
  // A canvas of 800 by 600 points at ratio 2 needs 1600 by 1200 pixels. A buffer that already has
  // the wanted pixel size is kept and only cleared.
  if (image.size() != canvasSize * pixelRatio) {
    image = QImage(canvasSize * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
  }
  image.fill(Qt::transparent);
  touched = {};
}

void BrushStrokeCache::Layer::touch(const QPolygonF &points, double width, QSize canvasSize) {
  // A stroke 10 wide reaches 7 points from its centre line, so x from 20.5 to 40.5 becomes 13.5 to
  // 47.5, and 13 to 48 once aligned. The margin also gives a single point, whose bounding box is
  // empty, an area to blit.
  const double reach = width / 2 + 2;  // the antialiased edge
  touched |= points.boundingRect().adjusted(-reach, -reach, reach, reach);
  // Whole points, so that the blit copies pixels without resampling.
  touched = QRectF(touched.toAlignedRect()) & QRectF(QPointF(0, 0), QSizeF(canvasSize));
}

void BrushStrokeCache::Layer::blit(QPainter &painter, qreal pixelRatio) const {
  if (touched.isEmpty()) return;
  // The target is in points but the source rectangle is in the image's own pixels, hence the
  // factor.
  painter.drawImage(touched, image, QRectF(touched.topLeft() * pixelRatio, touched.size() * pixelRatio));
}

void BrushStrokeCache::drawStrokes(QPainter &painter, const QList<BrushStrokeOnScreen> &strokes) {
  for (const BrushStrokeOnScreen &stroke : strokes) {
    const QColor colour = strokeColour(stroke.erase, strokeOpacity);
    // A polyline of one point draws nothing, so a tap becomes a disc as wide as the stroke.
    if (stroke.points.size() == 1) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(colour);
      painter.drawEllipse(stroke.points.first(), stroke.width / 2, stroke.width / 2);
      continue;
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colour, stroke.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(stroke.points);
  }
}

// Adds to the picture without clearing it. The caller passes only strokes that are not on it yet,
// or resets the layer first; a stroke drawn twice would come out too strong.
void BrushStrokeCache::drawFinished(const QList<bridge::BrushStrokeM> &strokes, const session::CanvasMap &map) {
  const QList<BrushStrokeOnScreen> drawn = onScreen(strokes, map);
  for (const BrushStrokeOnScreen &stroke : drawn) finished_.touch(stroke.points, stroke.width, canvasSize_);
  QPainter painter(&finished_.image);
  painter.setRenderHint(QPainter::Antialiasing);
  drawStrokes(painter, drawn);
}

void BrushStrokeCache::drawLive(const bridge::BrushStrokeM &stroke, const session::CanvasMap &map) {
  // The live picture can be extended only if the stroke kept its size and erase mode and still
  // begins with the points already drawn. Anything else starts again on a cleared layer.
  const bool grows = liveValid_ && stroke.size == liveDrawn_.size && stroke.erase == liveDrawn_.erase &&
                     startsWith(stroke.pts, liveDrawn_.pts);
  if (!grows) {
    live_.reset(canvasSize_, pixelRatio_);
    liveDrawn_ = bridge::BrushStrokeM{.size = stroke.size, .soft = stroke.soft, .erase = stroke.erase};
    liveValid_ = true;
  }
  // The list holds two numbers a point. With 6 numbers drawn, 3 points are on the picture; if the
  // stroke now has 5, the points from index 2 on are taken, which gives the two new segments.
  const qsizetype drawnPoints = liveDrawn_.pts.size() / 2;
  const QList<BrushStrokeOnScreen> all = onScreen({stroke}, map);
  if (all.isEmpty() || all.first().points.size() <= drawnPoints) return;
  const BrushStrokeOnScreen &shown = all.first();
  // From the last point drawn, so the new segments join the old ones.
  const QPolygonF added = shown.points.mid(std::max<qsizetype>(0, drawnPoints - 1));
  live_.touch(added, shown.width, canvasSize_);
  QPainter painter(&live_.image);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor opaque = strokeColour(shown.erase, 1);
  if (added.size() == 1) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(opaque);
    painter.drawEllipse(added.first(), shown.width / 2, shown.width / 2);
  } else {
    painter.setPen(QPen(opaque, shown.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(added);
  }
  // Records only the coordinates of points that were drawn, so the next prefix test describes what
  // the picture really holds.
  liveDrawn_.pts = stroke.pts.first(shown.points.size() * 2);
}

void BrushStrokeCache::paint(QPainter &painter, const bridge::BrushMaskM &brush, qsizetype finished,
                             const session::CanvasMap &map, QSize canvasSize, qreal pixelRatio) {
  // Keeps the slices and the index below in range: 9 finished strokes out of 4 counts as 4.
  finished = std::clamp<qsizetype>(finished, 0, brush.strokes.size());
  const QList<bridge::BrushStrokeM> done = brush.strokes.first(finished);
  const bool placed =
      !finished_.image.isNull() && photoMap_ == map && canvasSize_ == canvasSize && pixelRatio_ == pixelRatio;
  // A new placement, a removed stroke or a changed one needs a full redraw, since drawn pixels
  // cannot be taken back singly. With 3 strokes drawn and 5 finished, the first 3 unchanged, only
  // the last 2 are added.
  if (!placed || drawn_.size() > done.size() || !std::equal(drawn_.cbegin(), drawn_.cend(), done.cbegin())) {
    photoMap_ = map;
    canvasSize_ = canvasSize;
    pixelRatio_ = pixelRatio;
    finished_.reset(canvasSize, pixelRatio);
    // The live picture was drawn for the old placement too; this makes drawLive start it afresh.
    liveValid_ = false;
    drawFinished(done, map);
  } else if (drawn_.size() < done.size()) {
    drawFinished(done.sliced(drawn_.size()), map);
  }
  drawn_ = done;
  finished_.blit(painter, pixelRatio);

  if (finished == brush.strokes.size()) {
    // No stroke is in progress. Without this, a later stroke beginning with the same points could
    // continue the old picture.
    liveValid_ = false;
    return;
  }
  drawLive(brush.strokes[finished], map);
  painter.save();
  // Multiplied rather than set, so that an opacity the caller put on the painter still counts.
  painter.setOpacity(painter.opacity() * strokeOpacity);
  live_.blit(painter, pixelRatio);
  painter.restore();
  if (finished + 1 < brush.strokes.size()) drawStrokes(painter, onScreen(brush.strokes.sliced(finished + 1), map));
}

}  // namespace vornel::develop
