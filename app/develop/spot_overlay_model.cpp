#include "develop/spot_overlay_model.h"

#include "develop/canvas_geometry.h"
#include "develop/overlay_geometry.h"
#include "session/edit_session.h"
#include "session/viewport_state.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

namespace vornel::develop {

namespace {

double distance(QPointF a, QPointF b) { return QLineF(a, b).length(); }

// The destination disc, never under 16 points in radius so tiny spots can be
// hit.
bool insideDisc(const SpotOnScreen &spot, QPointF point) {
  return distance(point, spot.destination) < std::max(spot.radius, SpotOverlayModel::grabDistance);
}

}  // namespace

SpotOnScreen SpotOverlayModel::onScreen(const bridge::SpotHealM &spot, const QRectF &r) {
  SpotOnScreen out;
  out.destination = imageToCanvas({spot.dx, spot.dy}, r);
  out.source = imageToCanvas({spot.sx, spot.sy}, r);
  out.radius = spot.radius * std::min(r.width(), r.height());
  out.radiusHandle = out.destination + QPointF(out.radius, 0);
  return out;
}

SpotHandle SpotOverlayModel::hitTest(const std::optional<bridge::SpotHealM> &selected, QPointF point, const QRectF &r) {
  if (!selected) return SpotHandle::Pan;
  const SpotOnScreen spot = onScreen(*selected, r);
  if (distance(point, spot.radiusHandle) < grabDistance) return SpotHandle::Radius;
  if (distance(point, spot.source) < grabDistance) return SpotHandle::Source;
  if (insideDisc(spot, point)) return SpotHandle::Move;
  return SpotHandle::Pan;
}

std::optional<qsizetype> SpotOverlayModel::spotAt(const QList<bridge::SpotHealM> &spots, QPointF point,
                                                  const QRectF &r) {
  for (qsizetype i = 0; i < spots.size(); ++i)
    if (insideDisc(onScreen(spots[i], r), point)) return i;
  return std::nullopt;
}

bool SpotOverlayModel::showsFeatherRing(const bridge::SpotHealM &spot, const QRectF &r) {
  const double radius = onScreen(spot, r).radius;
  return radius * (1 - spot.feather) < radius - 0.5;
}

QString SpotOverlayModel::accessibilityValue(const std::optional<bridge::SpotHealM> &selected) {
  if (!selected) return QStringLiteral("No spot selected. Click the image to add one.");
  return QStringLiteral("destination %1, %2 percent; source %3, %4 percent; radius %5 percent")
      .arg(percentText(selected->dx), percentText(selected->dy), percentText(selected->sx), percentText(selected->sy),
           percentText(selected->radius));
}

void SpotOverlayModel::dragChanged(QPointF start, QPointF point, bool sourceModifier, const QRectF &r) {
  if (r.width() <= 1) return;
  const std::optional<bridge::SpotHealM> selected = session_.selectedSpot();
  if (handle_ == SpotHandle::None) {
    handle_ = hitTest(selected, start, r);
    if (selected) startSpot_ = *selected;
    startTouchUV_ = canvasToImage(start, r);
    startPanOffset_ = session_.viewport().panOffset();
    if (sourceModifier && selected) handle_ = SpotHandle::Source;
  }
  switch (handle_) {
    case SpotHandle::Pan:
      if (session_.viewport().zoomScale() > 0) {
        const QPointF delta = startPanOffset_ + (point - start) - session_.viewport().panOffset();
        if (!delta.isNull()) session_.panViewport(delta, true);
      }
      break;
    case SpotHandle::Move: {
      const QPointF moved = canvasToImage(point, r) - startTouchUV_;
      const bridge::SpotHealM from = startSpot_;
      session_.updateSelectedSpot(false, [&](bridge::SpotHealM &spot) {
        spot.dx = std::clamp(from.dx + moved.x(), 0.0, 1.0);
        spot.dy = std::clamp(from.dy + moved.y(), 0.0, 1.0);
      });
      break;
    }
    case SpotHandle::Source: session_.setSpotSource(canvasToImage(point, r)); break;
    case SpotHandle::Radius: {
      const QPointF centre = onScreen(startSpot_, r).destination;
      const double radius =
          std::clamp(distance(point, centre) / std::max(std::min(r.width(), r.height()), 1.0), minRadius, maxRadius);
      session_.updateSelectedSpot(false, [radius](bridge::SpotHealM &spot) { spot.radius = radius; });
      break;
    }
    case SpotHandle::None: break;
  }
}

void SpotOverlayModel::dragEnded(QPointF start, QPointF point, const QRectF &r) {
  const double travel = distance(start, point);
  switch (std::exchange(handle_, SpotHandle::None)) {
    case SpotHandle::None:
      if (travel <= clickTravel && r.width() > 1) placeOrSelect(start, r);
      break;
    case SpotHandle::Pan:
      if (travel > clickTravel)
        session_.settleViewportPan();
      else
        placeOrSelect(start, r);
      break;
    case SpotHandle::Move:
    case SpotHandle::Source:
    case SpotHandle::Radius: session_.commit(QStringLiteral("Spot")); break;
  }
}

void SpotOverlayModel::placeOrSelect(QPointF point, const QRectF &r) {
  if (const std::optional<qsizetype> hit = spotAt(session_.doc().spots, point, r)) {
    session_.selectSpot(*hit);
    return;
  }
  session_.addSpot(clampedNormalizedPoint(point, r));
}

}  // namespace vornel::develop
