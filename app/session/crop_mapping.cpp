#include "session/crop_mapping.h"

#include "session/pixel_centre_grid.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vornel::session {

namespace {

// The engine's keystone: the divisor 1 + strength × (horizontal·x + vertical·y)
// of a point's offset from the rectangle's centre, never below its floor.
constexpr double keystoneStrength = 0.007;
constexpr double keystoneFloor = 0.15;
// Past the horizon a point has no place in the picture; this keeps it finite.
constexpr double beyondHorizon = 1e-3;

QPointF rotated(QPointF vector, double cosine, double sine) {
  return {cosine * vector.x() - sine * vector.y(), sine * vector.x() + cosine * vector.y()};
}

}  // namespace

CropMapping::CropMapping(const bridge::CropM &crop, QSize photo, bool flipHorizontal, bool flipVertical)
    : crop_(crop.rendered(photo)),
      photo_(photo),
      picture_(crop.outputSize(photo)),
      flipHorizontal_(flipHorizontal),
      flipVertical_(flipVertical) {
  QSize turned = photo;
  if (crop_.rotateQuarters % 2 == 1) turned.transpose();
  if (turned.width() > 0 && turned.height() > 0) aspect_ = double(turned.width()) / turned.height();
  turned_ = turned;
  straight_ = crop_.isStraight();
  bridge::CropM framing = crop_;
  framing.rotateQuarters = 0;
  wholeFrame_ = framing.isIdentity();
}

QPointF CropMapping::turnedFromFrame(QPointF f) const {
  QPointF t;
  switch (crop_.rotateQuarters) {
    case 1: t = {1 - f.y(), f.x()}; break;
    case 2: t = {1 - f.x(), 1 - f.y()}; break;
    case 3: t = {f.y(), 1 - f.x()}; break;
    default: t = f; break;
  }
  if (flipHorizontal_) t.setX(1 - t.x());
  if (flipVertical_) t.setY(1 - t.y());
  return t;
}

QPointF CropMapping::frameFromTurned(QPointF t) const {
  if (flipHorizontal_) t.setX(1 - t.x());
  if (flipVertical_) t.setY(1 - t.y());
  switch (crop_.rotateQuarters) {
    case 1: return {t.y(), 1 - t.x()};
    case 2: return {1 - t.x(), 1 - t.y()};
    case 3: return {1 - t.y(), t.x()};
    default: return t;
  }
}

// The engine resamples a turned crop between the turned frame's pixel
// centres, where a frame point measures its extent: the two differ by up to
// half a pixel at the edges. A straight crop's pixels are cut whole, edge to
// edge.
QPointF CropMapping::turnedFromSampled(QPointF s) const { return straight_ ? s : edgesFromCentres(s, turned_); }

QPointF CropMapping::sampledFromTurned(QPointF t) const { return straight_ ? t : centresFromEdges(t, turned_); }

// Offsets from the rectangle's centre are measured in the turned frame's
// height on both axes, so that the turn keeps pixels square.
QPointF CropMapping::frameAt(QPointF p) const {
  if (wholeFrame_) return frameFromTurned(p);
  const bridge::CropM &c = crop_;
  const double angle = c.angle * std::numbers::pi / 180;
  const QPointF offset(aspect_ * c.w * (p.x() - 0.5), c.h * (p.y() - 0.5));
  const QPointF turned = rotated(offset, std::cos(angle), std::sin(angle));
  const double divisor =
      std::max(1 + keystoneStrength * (c.horizontal * turned.x() + c.vertical * turned.y()), keystoneFloor);
  return frameFromTurned(
      turnedFromSampled({c.x + c.w / 2 + turned.x() / divisor / aspect_, c.y + c.h / 2 + turned.y() / divisor}));
}

// With k the keystone vector and r the turned offset, the engine samples at
// q = r / max(1 + k·r, floor). Where the divisor is above its floor,
// k·q = k·r / (1 + k·r) lies above −(1 − floor) / floor and r = q / (1 − k·q);
// where it sits on the floor, k·q lies below that and r = floor × q.
QPointF CropMapping::pictureAt(QPointF frame) const {
  if (wholeFrame_) return turnedFromFrame(frame);
  const QPointF t = sampledFromTurned(turnedFromFrame(frame));
  const bridge::CropM &c = crop_;
  const QPointF sampled((t.x() - c.x - c.w / 2) * aspect_, t.y() - c.y - c.h / 2);
  const double bend = keystoneStrength * (c.horizontal * sampled.x() + c.vertical * sampled.y());
  const QPointF turned = bend < -(1 - keystoneFloor) / keystoneFloor ? keystoneFloor * sampled
                                                                     : sampled / std::max(1 - bend, beyondHorizon);
  const double angle = c.angle * std::numbers::pi / 180;
  const QPointF offset = rotated(turned, std::cos(angle), -std::sin(angle));
  return {offset.x() / (aspect_ * c.w) + 0.5, offset.y() / c.h + 0.5};
}

}  // namespace vornel::session
