/*
 * Maps spots from frame fractions to canvas points, decides what a press grabs, and turns a drag
 * into session edits. The first dragChanged() of a gesture picks the handle and records the
 * starting spot, frame point and pan offset; later ones work from those records. dragEnded()
 * clears the handle and then commits, settles the pan, or treats the gesture as a click.
 */
#include "develop/spot_overlay_model.h"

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

// The radius is stored as a fraction of the frame's short side: 0.05 with a short side of 800
// points draws a circle of 40.
SpotOnScreen SpotOverlayModel::onScreen(const bridge::SpotHealM &spot, const session::CanvasMap &map) {
  SpotOnScreen out;
  out.destination = map.canvasAt({spot.dx, spot.dy});
  out.source = map.canvasAt({spot.sx, spot.sy});
  out.radius = spot.radius * map.frameShortSide();
  out.radiusHandle = out.destination + QPointF(out.radius, 0);
  return out;
}

SpotHandle SpotOverlayModel::hitTest(const std::optional<bridge::SpotHealM> &selected, QPointF point,
                                     const session::CanvasMap &map) {
  if (!selected) return SpotHandle::Pan;
  const SpotOnScreen spot = onScreen(*selected, map);
  // The order settles overlaps, small handles before the disc. With a radius of 40, a press 30 to
  // the right of the centre lies inside the disc but only 10 from the radius handle, so it
  // resizes.
  if (distance(point, spot.radiusHandle) < grabDistance) return SpotHandle::Radius;
  if (distance(point, spot.source) < grabDistance) return SpotHandle::Source;
  if (insideDisc(spot, point)) return SpotHandle::Move;
  return SpotHandle::Pan;
}

std::optional<qsizetype> SpotOverlayModel::spotAt(const QList<bridge::SpotHealM> &spots, QPointF point,
                                                  const session::CanvasMap &map) {
  for (qsizetype i = 0; i < spots.size(); ++i)
    if (insideDisc(onScreen(spots[i], map), point)) return i;
  return std::nullopt;
}

bool SpotOverlayModel::showsFeatherRing(const bridge::SpotHealM &spot, const session::CanvasMap &map) {
  const double radius = onScreen(spot, map).radius;
  // Feather 0.02 on a radius of 40 puts the ring at 39.2, under 39.5, so it shows; feather 0.01
  // gives 39.6 and it does not.
  return radius * (1 - spot.feather) < radius - 0.5;
}

QString SpotOverlayModel::accessibilityValue(const std::optional<bridge::SpotHealM> &selected) {
  if (!selected) return QStringLiteral("No spot selected. Click the image to add one.");
  return QStringLiteral("destination %1, %2 percent; source %3, %4 percent; radius %5 percent")
      .arg(percentText(selected->dx), percentText(selected->dy), percentText(selected->sx), percentText(selected->sy),
           percentText(selected->radius));
}

void SpotOverlayModel::dragChanged(QPointF start, QPointF point, bool sourceModifier, const session::CanvasMap &map) {
  if (!map.isUsable()) return;
  const std::optional<bridge::SpotHealM> selected = session_.selectedSpot();
  // None means no drag is under way, so this block runs once per gesture. The press point `start`
  // decides the handle, not the point the pointer has reached since.
  if (handle_ == SpotHandle::None) {
    handle_ = hitTest(selected, start, map);
    if (selected) startSpot_ = *selected;
    startTouchFrame_ = map.frameAt(start);
    startPanOffset_ = session_.viewport().panOffset();
    // Comes after the hit test so that it overrides even a pan. The modifier is read only here;
    // pressing or releasing it later in the drag changes nothing.
    if (sourceModifier && selected) handle_ = SpotHandle::Source;
  }
  switch (handle_) {
    case SpotHandle::Pan:
      if (session_.viewport().zoomScale() > 0) {
        // The target is the starting offset plus the whole travel, and only the rest is sent.
        // Start 10, travel 30 and a current offset of 25 give a step of 15, so steps do not add up
        // errors.
        const QPointF delta = startPanOffset_ + (point - start) - session_.viewport().panOffset();
        if (!delta.isNull()) session_.panViewport(delta, true);
      }
      break;
    case SpotHandle::Move: {
      // Movement is measured in the frame and added to the starting spot, so the spot keeps its
      // distance from the pointer instead of jumping its centre to it.
      const QPointF moved = map.frameAt(point) - startTouchFrame_;
      const bridge::SpotHealM from = startSpot_;
      session_.updateSelectedSpot(false, [&](bridge::SpotHealM &spot) {
        spot.dx = std::clamp(from.dx + moved.x(), 0.0, 1.0);
        spot.dy = std::clamp(from.dy + moved.y(), 0.0, 1.0);
      });
      break;
    }
    case SpotHandle::Source: session_.setSpotSource(map.frameAt(point)); break;
    case SpotHandle::Radius: {
      const QPointF centre = onScreen(startSpot_, map).destination;
      // The floor of 1 on the short side keeps the division away from zero. The pointer 50 points
      // from the centre with a short side of 1000 gives 0.05.
      const double radius =
          std::clamp(distance(point, centre) / std::max(map.frameShortSide(), 1.0), minRadius, maxRadius);
      session_.updateSelectedSpot(false, [radius](bridge::SpotHealM &spot) { spot.radius = radius; });
      break;
    }
    case SpotHandle::None: break;
  }
}

void SpotOverlayModel::dragEnded(QPointF start, QPointF point, const session::CanvasMap &map) {
  const double travel = distance(start, point);
  // The handle is reset before anything else runs, so the next gesture starts with a fresh hit
  // test whichever branch is taken.
  switch (std::exchange(handle_, SpotHandle::None)) {
    case SpotHandle::None:
      // No dragChanged() took hold, so this was a plain press, and the map has not been checked
      // yet.
      if (travel <= clickTravel && map.isUsable()) placeOrSelect(start, map);
      break;
    case SpotHandle::Pan:
      if (travel > clickTravel)
        session_.settleViewportPan();
      else
        placeOrSelect(start, map);
      break;
    case SpotHandle::Move:
    case SpotHandle::Source:
    case SpotHandle::Radius: session_.commit(QStringLiteral("Spot")); break;
  }
}

void SpotOverlayModel::placeOrSelect(QPointF point, const session::CanvasMap &map) {
  // An existing spot under the click is selected rather than covered by a new one.
  if (const std::optional<qsizetype> hit = spotAt(session_.doc().spots, point, map)) {
    session_.selectSpot(*hit);
    return;
  }
  session_.addSpot(map.clampedFrameAt(point));
}

}  // namespace vornel::develop
