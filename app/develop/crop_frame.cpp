/*
 * Turns a crop held as fractions of the photo rectangle into a turned frame on screen, finds which
 * part a point touches, and converts a drag back into a crop. A move shifts the frame's centre;
 * the other handles move sides in the frame's unturned axes, which are ordered, limited to the
 * photo and then turned back into fractions. Each drag is computed from the crop at its start, so
 * nothing accumulates between calls.
 */
#include "develop/crop_frame.h"

#include "document/crop_fit.h"
#include "develop/overlay_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace vornel::develop {

CropFrame CropFrame::of(const bridge::CropM &crop, const QRectF &r) {
  CropFrame frame;
  // For a 400 by 200 rectangle at the origin, a crop with x 0.1, y 0.2, w 0.5 and h 0.5 has its
  // centre at (140, 90) and half sizes of 100 and 50.
  frame.centre = QPointF(r.left() + (crop.x + crop.w / 2) * r.width(), r.top() + (crop.y + crop.h / 2) * r.height());
  frame.halfWidth = crop.w * r.width() / 2;
  frame.halfHeight = crop.h * r.height() / 2;
  frame.angle = crop.angle * std::numbers::pi / 180;
  const double hw = frame.halfWidth, hh = frame.halfHeight;
  const QPointF offsets[4] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
  for (int i = 0; i < 4; ++i) frame.corners[i] = padd(frame.centre, rotateVec(offsets[i], frame.angle));
  for (int i = 0; i < 4; ++i) frame.edgeMidpoints[i] = (frame.corners[i] + frame.corners[(i + 1) % 4]) / 2;
  return frame;
}

CropHandle CropFrame::hitTest(QPointF point) const {
  // Turning the point back by the frame's angle lets every test below treat the frame as upright
  // and centred on zero.
  const QPointF local = rotateVec(psub(point, centre), -angle);
  const double hw = halfWidth, hh = halfHeight;
  const bool nearLeft = std::abs(local.x() + hw) < reach;
  const bool nearRight = std::abs(local.x() - hw) < reach;
  const bool nearTop = std::abs(local.y() + hh) < reach;
  const bool nearBottom = std::abs(local.y() - hh) < reach;
  const bool withinX = -hw - reach < local.x() && local.x() < hw + reach;
  const bool withinY = -hh - reach < local.y() && local.y() < hh + reach;
  // Corners win over edges where both are in reach.
  if (nearLeft && nearTop) return CropHandle::TopLeft;
  if (nearRight && nearTop) return CropHandle::TopRight;
  if (nearRight && nearBottom) return CropHandle::BottomRight;
  if (nearLeft && nearBottom) return CropHandle::BottomLeft;
  // nearLeft measures the distance to the endless line through that side, so withinY is needed to
  // refuse points far above or below the frame.
  if (nearLeft && withinY) return CropHandle::Left;
  if (nearRight && withinY) return CropHandle::Right;
  if (nearTop && withinX) return CropHandle::Top;
  if (nearBottom && withinX) return CropHandle::Bottom;
  if (withinX && withinY) return CropHandle::Move;
  return CropHandle::None;
}

namespace {

// The pair ordered, and at least the minimum size apart about its middle.
void settleSpan(double &low, double &high) {
  if (low > high) std::swap(low, high);
  if (high - low < CropFrame::minimumSize) {
    // A span from 10 to 4 is swapped to 4 and 10, and being only 6 apart it becomes -1 to 15 about
    // the middle 7.
    const double middle = (low + high) / 2;
    low = middle - CropFrame::minimumSize / 2;
    high = middle + CropFrame::minimumSize / 2;
  }
}

}  // namespace

namespace {

// A frame's sides in its own axes about the centre of `frame`: left, right,
// top, bottom.
using FrameSides = std::array<double, 4>;

bridge::CropM cropOfSides(const bridge::CropM &start, const CropFrame &frame, const FrameSides &sides,
                          const QRectF &r) {
  const auto [left, right, top, bottom] = sides;
  // Moving one side also moves the centre, by half as much along the frame's own axes, so the
  // midpoint is turned back to screen axes first. In an upright frame on a 400-wide photo, sides
  // at -100 and 140 about x 140 give w 0.6 and centre 160, so x stays 0.1 and the left edge does
  // not move.
  const QPointF centre = padd(frame.centre, rotateVec({(left + right) / 2, (top + bottom) / 2}, frame.angle));
  bridge::CropM next = start;
  next.w = (right - left) / r.width();
  next.h = (bottom - top) / r.height();
  next.x = (centre.x() - r.left()) / r.width() - next.w / 2;
  next.y = (centre.y() - r.top()) / r.height() - next.h / 2;
  return next;
}

// The sides the pointer asks for, each as far towards it as the photo
// allows: together first, then each on its own, so a corner dragged past an
// edge of the photo slides along it.
FrameSides sidesInside(const bridge::CropM &start, const CropFrame &frame, const FrameSides &from,
                       const FrameSides &wanted, const QRectF &r) {
  const double aspect = r.width() / r.height();
  const auto between = [](const FrameSides &a, const FrameSides &b, double t) {
    FrameSides out;
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = a[i] + (b[i] - a[i]) * t;
    return out;
  };
  const auto reach = [&](const FrameSides &a, const FrameSides &b) {
    return bridge::cropReach(cropOfSides(start, frame, a, r), cropOfSides(start, frame, b, r), aspect);
  };
  // cropReach's result serves as the fraction of the way from the first sides to the second. The
  // joint step keeps a corner heading for the pointer; the loop then starts from where that step
  // ended and tries the remaining travel side by side.
  FrameSides sides = between(from, wanted, reach(from, wanted));
  for (std::size_t i = 0; i < sides.size(); ++i) {
    FrameSides one = sides;
    one[i] = wanted[i];
    // A side already at its wanted place is skipped. The others build on the sides moved before
    // them, in the order left, right, top, bottom.
    if (one != sides) sides = between(sides, one, reach(sides, one));
  }
  return sides;
}

}  // namespace

bridge::CropM draggedCrop(const bridge::CropM &start, CropHandle handle, QPointF startTouch, QPointF point,
                          const QRectF &r) {
  const CropFrame frame = CropFrame::of(start, r);
  bridge::CropM next = start;
  if (handle == CropHandle::None) return next;
  if (handle == CropHandle::Move) {
    // Only a move uses startTouch, so the frame keeps its offset from the pointer instead of
    // jumping its centre to it.
    const QPointF centre = padd(frame.centre, psub(point, startTouch));
    next.x = (centre.x() - r.left()) / r.width() - start.w / 2;
    next.y = (centre.y() - r.top()) / r.height() - start.h / 2;
    return bridge::cropFrameKeptInside(next, r.width() / r.height());
  }
  const QPointF q = rotateVec(psub(point, frame.centre), -frame.angle);
  double left = -frame.halfWidth, right = frame.halfWidth, top = -frame.halfHeight, bottom = frame.halfHeight;
  switch (handle) {
    case CropHandle::TopLeft: top = q.y(), left = q.x(); break;
    case CropHandle::Top: top = q.y(); break;
    case CropHandle::TopRight: top = q.y(), right = q.x(); break;
    case CropHandle::Right: right = q.x(); break;
    case CropHandle::BottomRight: bottom = q.y(), right = q.x(); break;
    case CropHandle::Bottom: bottom = q.y(); break;
    case CropHandle::BottomLeft: left = q.x(), bottom = q.y(); break;
    case CropHandle::Left: left = q.x(); break;
    case CropHandle::None:
    case CropHandle::Move: break;
  }
  // Ordering comes before the photo limit, so cropOfSides gets a positive width. Dragging the left
  // side of a frame with half width 100 to 120 gives left 100 and right 120.
  settleSpan(left, right);
  settleSpan(top, bottom);
  const FrameSides from{-frame.halfWidth, frame.halfWidth, -frame.halfHeight, frame.halfHeight};
  return cropOfSides(start, frame, sidesInside(start, frame, from, {left, right, top, bottom}, r), r);
}

QString cropAccessibilityValue(const bridge::CropM &crop) {
  return QStringLiteral("%1 by %2 percent; position %3, %4")
      .arg(percentText(crop.w), percentText(crop.h), percentText(crop.x), percentText(crop.y));
}

}  // namespace vornel::develop
