/*
 * Places the selected mask's guides on the canvas and turns pointer drags into edits of that mask.
 * Geometry is stored in mask fractions and goes through the CanvasMap both ways: out for drawing
 * and hit testing, back for editing. A drag runs through dragChanged, which fixes a handle on its
 * first move and keeps it, and must finish with dragEnded, which clears the handle and closes the
 * gesture. The handle and the commit hold are the state that links the two.
 */
#include "develop/mask_overlay_model.h"

#include "develop/canvas_geometry.h"
#include "develop/overlay_geometry.h"
#include "session/edit_session.h"
#include "session/viewport_state.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace vornel::develop {

namespace {

double distance(QPointF a, QPointF b) { return QLineF(a, b).length(); }

double radians(double degrees) { return degrees * std::numbers::pi / 180; }

// Takes an offset in the ellipse's own axes, rotates it, then shifts it to the centre. hitTest
// undoes the same steps in reverse order.
QPointF radialPoint(const bridge::RadialGeomM &radial, QPointF offset) {
  return QPointF(radial.cx, radial.cy) + rotateVec(offset, radians(radial.rot));
}

double distanceToSegment(QPointF p, QPointF a, QPointF b) {
  const QPointF d = b - a;
  const double lengthSquared = QPointF::dotProduct(d, d);
  // A segment this short is treated as a point, which also avoids dividing by zero below.
  if (lengthSquared < 0.000001) return distance(p, a);
  // t is the nearest position along the segment. From (0, 0) to (10, 0), the point (4, 3) gives t
  // = 0.4 and distance 3; (13, 4) gives 1.3, clamped to 1, and distance 5 from the end.
  const double t = std::clamp(QPointF::dotProduct(p - a, d) / lengthSquared, 0.0, 1.0);
  return distance(p, a + t * d);
}

QPointF clampedUnit(QPointF uv) { return {std::clamp(uv.x(), 0.0, 1.0), std::clamp(uv.y(), 0.0, 1.0)}; }

double clampedUnit(double value) { return std::clamp(value, 0.0, 1.0); }

// Half a guide's length in mask fractions: more than the frame's diagonal.
constexpr double guideReach = 1.5;

}  // namespace

const QString MaskOverlayModel::accessibilityHint =
    QStringLiteral("Arrow keys move the selected mask. Alt-arrow changes its size or edge. Shift makes a larger move.");

MaskShape maskShape(const QString &kind) {
  // Any kind other than "linear" and "brush" is handled as radial, unknown ones included.
  if (kind == QLatin1String("linear")) return MaskShape::Linear;
  if (kind == QLatin1String("brush")) return MaskShape::Brush;
  return MaskShape::Radial;
}

QPolygonF MaskOverlayModel::ellipse(const bridge::RadialGeomM &radial, double scale, const session::CanvasMap &map) {
  QPolygonF outline;
  outline.reserve(ellipseSegments + 1);
  // Runs one step past the last segment to repeat the first point and close the outline, hence the
  // + 1 in the reserve.
  for (int i = 0; i <= ellipseSegments; ++i) {
    const double t = double(i) / ellipseSegments * 2 * std::numbers::pi;
    const QPointF offset(scale * radial.rx * std::cos(t), scale * radial.ry * std::sin(t));
    outline.append(map.canvasAtMaskPoint(radialPoint(radial, offset)));
  }
  return outline;
}

RadialOnScreen MaskOverlayModel::radialOnScreen(const bridge::RadialGeomM &radial, const session::CanvasMap &map) {
  RadialOnScreen out;
  out.outline = ellipse(radial, 1, map);
  // Feather 0.3 puts the ring at 0.7 of both radii; feather 1 or more shrinks it to the centre.
  // Near zero feather the ring would lie on the outline, so it stays empty.
  const double inner = std::max(1 - radial.feather, 0.0);
  if (inner < 0.999) out.featherRing = ellipse(radial, inner, map);
  out.centre = map.canvasAtMaskPoint({radial.cx, radial.cy});
  out.edgeX = map.canvasAtMaskPoint(radialPoint(radial, {radial.rx, 0}));
  out.edgeY = map.canvasAtMaskPoint(radialPoint(radial, {0, radial.ry}));
  return out;
}

LinearOnScreen MaskOverlayModel::linearOnScreen(const bridge::LinearGeomM &linear, const session::CanvasMap &map) {
  LinearOnScreen out;
  const QPointF p1(linear.x1, linear.y1), p2(linear.x2, linear.y2);
  out.p1 = map.canvasAtMaskPoint(p1);
  out.p2 = map.canvasAtMaskPoint(p2);
  // The gradient runs square to the line in mask fractions, so its ends
  // are the lines square to it there, drawn long enough to cross the whole
  // frame at any angle.
  const QPointF d = p2 - p1;
  const double length = std::hypot(d.x(), d.y());
  // Turns the line by a right angle and scales it to guideReach. From (0.5, 0.25) to (0.5, 0.75),
  // d is (0, 0.5) and n is (-1.5, 0). Coinciding ends have no direction, so a fixed one stands in
  // and avoids a division by zero.
  const QPointF n = length > 1e-9 ? QPointF(-d.y(), d.x()) * (guideReach / length) : QPointF(0, guideReach);
  out.guide1 = QLineF(map.canvasAtMaskPoint(p1 - n), map.canvasAtMaskPoint(p1 + n));
  out.guide2 = QLineF(map.canvasAtMaskPoint(p2 - n), map.canvasAtMaskPoint(p2 + n));
  return out;
}

QList<BrushStrokeOnScreen> MaskOverlayModel::brushOnScreen(const bridge::BrushMaskM &brush,
                                                           const session::CanvasMap &map) {
  QList<BrushStrokeOnScreen> out;
  out.reserve(brush.strokes.size());
  // Stroke size is a fraction of the frame's short side: size 0.18 on a side of 500 draws 90 wide.
  const double shorter = map.frameShortSide();
  for (const bridge::BrushStrokeM &stroke : brush.strokes) {
    if (stroke.pts.size() < 2) continue;
    BrushStrokeOnScreen drawn;
    drawn.width = stroke.size * shorter;
    drawn.erase = stroke.erase;
    drawn.points.reserve(stroke.pts.size() / 2);
    // Points are stored flat as x, y, x, y; a trailing number without a partner is ignored.
    for (qsizetype i = 0; i + 1 < stroke.pts.size(); i += 2)
      drawn.points.append(map.canvasAtMaskPoint({stroke.pts[i], stroke.pts[i + 1]}));
    out.append(std::move(drawn));
  }
  return out;
}

MaskHandle MaskOverlayModel::hitTest(const bridge::LocalMaskM &mask, QPointF point, const session::CanvasMap &map) {
  MaskHandle hit = MaskHandle::None;
  // The ends are tested before the line because they lie on it; the other way round, Line would
  // take every grab at an end.
  if (maskShape(mask.kind) == MaskShape::Linear) {
    const LinearOnScreen linear = linearOnScreen(mask.linear, map);
    if (distance(point, linear.p1) < grabDistance)
      hit = MaskHandle::P1;
    else if (distance(point, linear.p2) < grabDistance)
      hit = MaskHandle::P2;
    else if (distanceToSegment(point, linear.p1, linear.p2) < grabDistance)
      hit = MaskHandle::Line;
  } else {
    const RadialOnScreen radial = radialOnScreen(mask.radial, map);
    if (distance(point, radial.edgeX) < grabDistance) {
      hit = MaskHandle::EdgeX;
    } else if (distance(point, radial.edgeY) < grabDistance) {
      hit = MaskHandle::EdgeY;
    } else {
      // In the ellipse's own axes; the floor keeps a zero radius finite.
      const QPointF local =
          rotateVec(map.maskPointAt(point) - QPointF(mask.radial.cx, mask.radial.cy), -radians(mask.radial.rot));
      // Dividing by the radii makes the outline a unit circle. With radii 0.3 and 0.2, the offset
      // (0.15, 0.1) gives 0.5 and 0.5, a sum of squares of 0.5. moveReach is compared with that
      // squared value.
      const double a = local.x() / std::max(mask.radial.rx, 0.001);
      const double b = local.y() / std::max(mask.radial.ry, 0.001);
      if (a * a + b * b <= moveReach) hit = MaskHandle::Move;
    }
  }
  // A miss becomes Pan, not None, because dragChanged reads None as no handle chosen yet and would
  // hit-test again on every move.
  return hit == MaskHandle::None ? MaskHandle::Pan : hit;
}

QString MaskOverlayModel::accessibilityName(const std::optional<bridge::LocalMaskM> &selected) {
  if (!selected) return QStringLiteral("No mask selected");
  return QStringLiteral("Selected %1 mask").arg(selected->kind);
}

QString MaskOverlayModel::accessibilityValue(const std::optional<bridge::LocalMaskM> &selected, double brushSize) {
  if (!selected) return QStringLiteral("Select a mask in the Masks panel");
  switch (maskShape(selected->kind)) {
    case MaskShape::Linear: {
      const bridge::LinearGeomM &l = selected->linear;
      return QStringLiteral("from %1, %2 to %3, %4 percent")
          .arg(percentText(l.x1), percentText(l.y1), percentText(l.x2), percentText(l.y2));
    }
    case MaskShape::Brush:
      return QStringLiteral("%1 strokes, brush size %2 percent")
          .arg(selected->brush.strokes.size())
          .arg(percentText(brushSize));
    case MaskShape::Radial: break;
  }
  const bridge::RadialGeomM &g = selected->radial;
  return QStringLiteral("centre %1, %2 percent, radius %3 by %4 percent")
      .arg(percentText(g.cx), percentText(g.cy), percentText(g.rx), percentText(g.ry));
}

void MaskOverlayModel::hover(std::optional<QPointF> point) {
  const std::optional<bridge::LocalMaskM> selected = session_.selectedMask();
  const bool paints =
      selected && maskShape(selected->kind) == MaskShape::Brush && !session_.viewport().maskColorPickActive();
  // Clears the point when the selection is no brush or a colour pick is active, so an old brush
  // position does not linger.
  hoverPoint_ = paints ? point : std::nullopt;
}

void MaskOverlayModel::dragChanged(QPointF start, QPointF point, const session::CanvasMap &map) {
  if (!map.isUsable()) return;
  const std::optional<bridge::LocalMaskM> selected = session_.selectedMask();
  if (!selected) return;
  // The pick happens where the drag ends.
  if (session_.viewport().maskColorPickActive()) return;
  // Taken once per drag, before the first change, and kept until dragEnded lets it go.
  if (!commitHold_) commitHold_ = session_.holdCommits();

  if (maskShape(selected->kind) == MaskShape::Brush) {
    hoverPoint_ = point;
    // Paint also marks that the stroke is open: the first move begins it at the press position,
    // later moves just append.
    if (handle_ != MaskHandle::Paint) {
      handle_ = MaskHandle::Paint;
      session_.beginBrushStroke(clampedUnit(map.maskPointAt(start)));
    }
    session_.appendBrushPoint(clampedUnit(map.maskPointAt(point)));
    return;
  }

  // Freezes mask, touch point and pan offset at the start. Later moves are computed from these, so
  // clamping does not build up: a centre at 0.5 dragged by 0.8 stops at 1, and dragging back to
  // 0.1 gives 0.6.
  if (handle_ == MaskHandle::None) {
    startMask_ = *selected;
    startTouch_ = map.maskPointAt(start);
    startPanOffset_ = session_.viewport().panOffset();
    handle_ = hitTest(startMask_, start, map);
  }
  if (handle_ == MaskHandle::Pan) {
    if (session_.viewport().zoomScale() > 0) {
      // The wanted offset minus the current one. Starting at 0, with the pointer 30 along and 20
      // already panned, 10 remains.
      const QPointF delta = startPanOffset_ + (point - start) - session_.viewport().panOffset();
      if (!delta.isNull()) session_.panViewport(delta, true);
    }
    return;
  }

  const QPointF uv = map.maskPointAt(point);
  const QPointF moved = uv - startTouch_;
  const bridge::LocalMaskM &from = startMask_;
  const MaskHandle handle = handle_;
  // The lambda captures locals by reference, so it has to run before this method returns.
  session_.updateSelectedMask(false, [&](bridge::LocalMaskM &mask) {
    if (maskShape(from.kind) == MaskShape::Linear) {
      bridge::LinearGeomM &l = mask.linear;
      switch (handle) {
        case MaskHandle::P1:
          l.x1 = clampedUnit(uv.x());
          l.y1 = clampedUnit(uv.y());
          break;
        case MaskHandle::P2:
          l.x2 = clampedUnit(uv.x());
          l.y2 = clampedUnit(uv.y());
          break;
        default:
          // Each end stops at the border by itself.
          l.x1 = clampedUnit(from.linear.x1 + moved.x());
          l.y1 = clampedUnit(from.linear.y1 + moved.y());
          l.x2 = clampedUnit(from.linear.x2 + moved.x());
          l.y2 = clampedUnit(from.linear.y2 + moved.y());
          break;
      }
      return;
    }
    bridge::RadialGeomM &g = mask.radial;
    const QPointF fromCentre = uv - QPointF(from.radial.cx, from.radial.cy);
    const double turn = radians(from.radial.rot);
    switch (handle) {
      case MaskHandle::EdgeX:
        // Projects the pointer onto the ellipse's turned x axis, so sideways movement has no
        // effect. The absolute value lets the handle cross the centre: a projection of -0.4 gives
        // radius 0.4.
        g.rx = std::clamp(std::abs(QPointF::dotProduct(fromCentre, rotateVec({1, 0}, turn))), minRadius, 1.0);
        break;
      case MaskHandle::EdgeY:
        // The same projection on the turned y axis.
        g.ry = std::clamp(std::abs(QPointF::dotProduct(fromCentre, rotateVec({0, 1}, turn))), minRadius, 1.0);
        break;
      default:
        g.cx = clampedUnit(from.radial.cx + moved.x());
        g.cy = clampedUnit(from.radial.cy + moved.y());
        break;
    }
  });
}

void MaskOverlayModel::dragEnded(QPointF point, const session::CanvasMap &map) {
  // Reset before any return below, so the next drag picks its handle afresh.
  const MaskHandle handle = std::exchange(handle_, MaskHandle::None);
  // Dropped after the step below is recorded, so it records the whole gesture.
  const std::shared_ptr<const void> hold = std::exchange(commitHold_, {});
  // Checked before the handle, so a release during a colour pick samples a colour and records no
  // "Mask" step here.
  if (session_.viewport().maskColorPickActive()) {
    // A release in the surround samples the nearest edge of the photo.
    if (map.isUsable()) session_.pickMaskColor(clampedNormalizedPoint(point, map.rect()));
    return;
  }
  // Strokes and pans have their own closing calls; the geometry handles share one commit.
  switch (handle) {
    case MaskHandle::Paint: session_.endBrushStroke(); break;
    case MaskHandle::Pan: session_.settleViewportPan(); break;
    default: session_.commit(QStringLiteral("Mask")); break;
  }
}

}  // namespace vornel::develop
