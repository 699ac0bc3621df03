#pragma once

// How the engine makes the cropped picture out of a photo's frame, point by
// point, both ways. The engine turns the frame by the crop's quarter turns,
// mirrors it, and then cuts the whole pixels under a straight crop
// rectangle, or samples it under the rectangle turned about its centre by
// the straightening angle and bent by the keystones. Points here
// are fractions: of the whole, uncropped, unturned frame (what spots, masks
// and strokes are stored in) and of the cropped picture ((0, 0) its top-left
// corner, (1, 1) its bottom-right). The engine's manual and lens distortion
// corrections warp the frame before any of this and keep its size, and every
// tool is read in the corrected frame, so they change no point here.

#include "document/crop.h"

#include <QPointF>
#include <QSize>

namespace vornel::session {

class CropMapping {
 public:
  CropMapping() = default;
  // The application writes no mirror; the engine's crop knows them.
  CropMapping(const bridge::CropM &crop, QSize photo, bool flipHorizontal = false, bool flipVertical = false);

  // The picture's pixels before any resize, as the engine cuts them.
  QSize pictureSize() const { return picture_; }
  QSize photoSize() const { return photo_; }

  // The frame point the engine samples for a point of the picture.
  QPointF frameAt(QPointF picturePoint) const;
  // Its inverse. A frame point the keystones put beyond the picture's
  // horizon has none; it is sent far out on its own side instead.
  QPointF pictureAt(QPointF framePoint) const;

  bool operator==(const CropMapping &) const = default;

 private:
  QPointF turnedFromFrame(QPointF frame) const;
  QPointF frameFromTurned(QPointF turned) const;
  QPointF turnedFromSampled(QPointF sampled) const;
  QPointF sampledFromTurned(QPointF turned) const;

  bridge::CropM crop_{};
  QSize photo_;
  QSize picture_;
  QSize turned_;  // the photo's pixels after its quarter turns
  bool straight_ = true;
  bool flipHorizontal_ = false;
  bool flipVertical_ = false;
  double aspect_ = 1;  // width over height of the turned frame
  // The whole turned frame, neither straightened nor keystoned: the engine
  // only turns and mirrors it, so the picture is the turned frame exactly.
  bool wholeFrame_ = true;
};

}  // namespace vornel::session
