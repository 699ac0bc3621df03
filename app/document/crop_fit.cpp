#include "document/crop_fit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vornel::bridge {

namespace {

// Rounding in the arithmetic below, never a visible part of a pixel.
constexpr double kFitSlack = 1e-9;
constexpr int kReachSteps = 60;

// The frame in units of the photo's height, as the engine turns it: the
// photo spans 0…aspect across and 0…1 down.
struct FrameBox {
  double cx, cy;  // centre
  double hw, hh;  // half width and height
  double ex, ey;  // half extents along the photo's axes, turned or not
};

FrameBox frameBoxOf(const CropM &crop, double aspect) {
  FrameBox box{(crop.x + crop.w / 2) * aspect, crop.y + crop.h / 2, crop.w * aspect / 2, crop.h / 2, 0, 0};
  const double theta = crop.angle * std::numbers::pi / 180;
  const double c = std::fabs(std::cos(theta)), s = std::fabs(std::sin(theta));
  box.ex = std::max(box.hw * c + box.hh * s, box.hw);
  box.ey = std::max(box.hw * s + box.hh * c, box.hh);
  return box;
}

// The scale of the frame's size at which it just fits the photo, centred.
double largestScale(const FrameBox &box, double aspect) { return std::min(aspect / 2 / box.ex, 0.5 / box.ey); }

// `crop` with its frame scaled by `scale` about its centre and the centre
// then moved the least that puts the frame inside.
CropM placedInside(const CropM &crop, double scale, double aspect) {
  const FrameBox box = frameBoxOf(crop, aspect);
  const double ex = box.ex * scale, ey = box.ey * scale;
  const double cx = std::min(std::max(box.cx, ex), aspect - ex);
  const double cy = std::min(std::max(box.cy, ey), 1 - ey);
  CropM out = crop;
  out.w = 2 * box.hw * scale / aspect;
  out.h = 2 * box.hh * scale;
  out.x = cx / aspect - out.w / 2;
  out.y = cy - out.h / 2;
  return out;
}

CropM rectangleBetween(const CropM &from, const CropM &to, double t) {
  CropM out = to;
  out.x = from.x + (to.x - from.x) * t;
  out.y = from.y + (to.y - from.y) * t;
  out.w = from.w + (to.w - from.w) * t;
  out.h = from.h + (to.h - from.h) * t;
  return out;
}

bool usableAspect(double aspect) { return std::isfinite(aspect) && aspect > 0; }

}  // namespace

std::optional<double> shownAspect(const CropM &crop, qint64 photoWidth, qint64 photoHeight) {
  if (photoWidth < 1 || photoHeight < 1) return std::nullopt;
  const bool sidesSwapped = (crop.rotateQuarters & 1) == 1;
  return sidesSwapped ? double(photoHeight) / double(photoWidth) : double(photoWidth) / double(photoHeight);
}

bool cropFrameInside(const CropM &crop, double aspect) {
  const FrameBox box = frameBoxOf(crop, aspect);
  // Written so that a NaN anywhere fails.
  return box.cx - box.ex >= -kFitSlack && box.cx + box.ex <= aspect + kFitSlack && box.cy - box.ey >= -kFitSlack &&
         box.cy + box.ey <= 1 + kFitSlack;
}

CropM cropFrameKeptInside(const CropM &crop, double aspect) {
  const CropM clamped = crop.clamped();
  if (!usableAspect(aspect) || cropFrameInside(clamped, aspect)) return clamped;
  return placedInside(clamped, std::min(1.0, largestScale(frameBoxOf(clamped, aspect), aspect)), aspect);
}

CropM cropStraightened(const CropM &crop, double angle, double aspect) {
  const CropM before = crop.clamped();
  CropM turned = before;
  turned.angle = angle;
  turned = turned.clamped();
  if (!usableAspect(aspect)) return turned;
  const bool wasLargest = largestScale(frameBoxOf(before, aspect), aspect) <= 1 + kFitSlack;
  const double largest = largestScale(frameBoxOf(turned, aspect), aspect);
  return placedInside(turned, wasLargest ? largest : std::min(1.0, largest), aspect);
}

double cropReach(const CropM &from, const CropM &to, double aspect) {
  if (cropFrameInside(to, aspect)) return 1;
  if (!cropFrameInside(rectangleBetween(from, to, 0), aspect)) return 0;
  // The frames inside form a convex set, so along a straight way they are
  // one stretch from the start.
  double inside = 0, outside = 1;
  for (int step = 0; step < kReachSteps; ++step) {
    const double middle = (inside + outside) / 2;
    (cropFrameInside(rectangleBetween(from, to, middle), aspect) ? inside : outside) = middle;
  }
  return inside;
}

CropM cropApproached(const CropM &from, const CropM &to, double aspect) {
  if (!usableAspect(aspect)) return to;
  const CropM start = cropFrameKeptInside(rectangleBetween(from, to, 0), aspect);
  const double reach = cropReach(start, to, aspect);
  return reach >= 1 ? to : rectangleBetween(start, to, reach);
}

}  // namespace vornel::bridge
