/*
 * Steers two readouts from pointer movement: each hover samples at most one pump and clears the
 * other. Points go to the pumps as fractions of the displayed image, and each pump's change
 * callback becomes a signal here. A change of the armed mode reaches followArm without any pointer
 * movement.
 */
#include "develop/canvas_readouts.h"

#include <algorithm>

#include "develop/canvas_geometry.h"
#include "session/edit_session.h"
#include "session/viewport_state.h"

namespace vornel::develop {

CanvasReadouts::CanvasReadouts(session::EditSession &session, QObject *parent)
    : QObject(parent),
      session_(session),
      loupe_(this, [this] { emit loupeChanged(); }),
      wbPreview_(this, [this] { emit wbPreviewChanged(); }),
      wbPickWasActive_(session.viewport().wbPickActive()) {
  connect(&session_.viewport(), &session::ViewportState::armChanged, this, &CanvasReadouts::followArm);
}

void CanvasReadouts::followArm() {
  const bool active = session_.viewport().wbPickActive();
  // A mode change that leaves the pick as it was, on or off, keeps the present readouts.
  if (active == wbPickWasActive_) return;
  wbPickWasActive_ = active;
  loupe_.clear();
  wbPreview_.clear();
}

void CanvasReadouts::hover(std::optional<QPointF> canvasPoint, QSizeF canvasSize) {
  const session::ViewportState &view = session_.viewport();
  const QRectF image = session_.canvasMap(canvasSize).rect();
  // Half-open, so a point on the trailing edge is outside.
  const bool overImage = canvasPoint && session_.photoId() && isUsableImageRect(image) &&
                         canvasPoint->x() >= image.left() && canvasPoint->x() < image.right() &&
                         canvasPoint->y() >= image.top() && canvasPoint->y() < image.bottom();
  if (view.wbPickActive()) {
    loupe_.clear();
    if (overImage) {
      wbPreview_.sample(clampedNormalizedPoint(*canvasPoint, image));
    } else {
      wbPreview_.clear();
    }
    return;
  }
  wbPreview_.clear();
  // The loupe needs a negative split fraction, so even a divider at 0 turns it off.
  const bool loupeAllowed = view.destination() != bridge::EditorDestination::Crop &&
                            view.destination() != bridge::EditorDestination::Masks && !view.curveTargetActive() &&
                            view.splitFraction() < 0;
  if (overImage && loupeAllowed) {
    loupe_.sample(clampedNormalizedPoint(*canvasPoint, image));
  } else {
    loupe_.clear();
  }
}

QRectF readoutAnchorFrame(const QRectF &displayedImage, QSizeF canvasSize) {
  // On a 1000 by 800 canvas an 800 by 600 image passes (over 700 and 560); a 600 by 800 one fails
  // on width, and the whole canvas is used.
  const bool fillsCanvas =
      displayedImage.width() > 0.7 * canvasSize.width() && displayedImage.height() > 0.7 * canvasSize.height();
  const QRectF anchor = fillsCanvas ? displayedImage : QRectF(QPointF(0, 0), canvasSize);
  const QSizeF size(std::max(anchor.width(), 1.0), std::max(anchor.height(), 1.0));
  QRectF frame(QPointF(0, 0), size);
  // Moving the centre keeps a side widened to 1 centred where the thinner one was.
  frame.moveCenter(anchor.center());
  return frame;
}

}  // namespace vornel::develop
