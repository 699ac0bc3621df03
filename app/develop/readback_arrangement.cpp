/*
 * Keeps the session's read-back images ready to paint and works out where they go on the canvas.
 * follow() ties the session's change signals to set(), which stores an image with its picture size
 * and emits changed(). readbackArrangement() combines those stored frames with the session's
 * current zoom, pan and compare state, so its draws hold only for that moment. wholePixelTarget()
 * is separate arithmetic on a finished target.
 */
#include "develop/readback_arrangement.h"

#include "develop/canvas_geometry.h"
#include "session/edit_session.h"
#include "session/viewport_physics.h"
#include "session/viewport_state.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vornel::develop {

// A 6000×4000 image on a 1000×800 canvas with an inset of 50 fits as 900×600; at zoom 2 without
// pan it is 1800×1200 with its corner at (-400, -200).
QRectF readbackImageRect(QSizeF imageSize, QSizeF canvasSize, double inset, double zoomScale, QPointF panOffset) {
  if (imageSize.width() <= 0 || imageSize.height() <= 0) return {};
  // An inset wider than half the canvas would make the area negative; held at 0, it yields an
  // empty rectangle instead.
  const QSizeF area(std::max(canvasSize.width() - 2 * inset, 0.0), std::max(canvasSize.height() - 2 * inset, 0.0));
  const QSizeF fitted = imageSize.scaled(area, Qt::KeepAspectRatio);
  const double scale = zoomScale > 0 ? zoomScale : 1;
  const QSizeF shown = fitted * scale;
  const QPointF centre = QPointF(canvasSize.width() / 2, canvasSize.height() / 2) + panOffset;
  return {centre - QPointF(shown.width() / 2, shown.height() / 2), shown};
}

std::optional<QRectF> wholePixelTarget(const QRectF &target, QSize pixels, double devicePixelRatio) {
  // The negated comparison also turns away a ratio that is not a number.
  if (pixels.isEmpty() || !(devicePixelRatio > 0)) return std::nullopt;
  using session::ViewportPhysics::wholeScale;
  // A target 500 points wide at ratio 2 covers 1000 device pixels, so an image 1000 pixels wide
  // has scale 1. Both axes must give the same whole scale.
  const std::optional<int> across = wholeScale(target.width() * devicePixelRatio / pixels.width());
  if (!across || across != wholeScale(target.height() * devicePixelRatio / pixels.height())) return std::nullopt;
  const auto onWholePixel = [devicePixelRatio](double edge) {
    return std::round(edge * devicePixelRatio) / devicePixelRatio;
  };
  // Only the corner is rounded: at ratio 2, an edge at 10.3 moves to 10.5. The size comes from the
  // pixel count, since rounding the far edges too could change it by a device pixel.
  return QRectF(onWholePixel(target.left()), onWholePixel(target.top()),
                double(*across) * pixels.width() / devicePixelRatio,
                double(*across) * pixels.height() / devicePixelRatio);
}

void ReadbackFrames::follow(const session::EditSession &session) {
  using session::EditSession;
  // Takes the current image at once, because a signal only reports later changes, and returns the
  // same step as the slot. The slot runs only while both the session and this object live, so the
  // captured references stay valid.
  const auto follow = [this, &session](ReadbackSource source, const std::optional<QImage> &(EditSession::*read)() const,
                                       QSize (EditSession::*picture)() const) {
    const auto take = [this, &session, source, read, picture] {
      set(source, (session.*read)(), picture ? (session.*picture)() : QSize());
    };
    take();
    return take;
  };
  connect(&session, &EditSession::previewImageChanged, this,
          follow(ReadbackSource::After, &EditSession::previewImage, &EditSession::previewPictureSize));
  connect(&session, &EditSession::beforePreviewImageChanged, this,
          follow(ReadbackSource::Before, &EditSession::beforePreviewImage, &EditSession::beforePreviewPictureSize));
  // The reference has no picture size to read, so set() gets an empty one and treats the image as
  // whole.
  connect(&session, &EditSession::referenceImageChanged, this,
          follow(ReadbackSource::Reference, &EditSession::referenceImage, nullptr));
}

void ReadbackFrames::set(ReadbackSource source, const std::optional<QImage> &image, QSize picture) {
  Frame &slot = frame(source);
  // Read-back frames are opaque: RGB32 draws without blending or a
  // conversion at each paint.
  slot.image = image ? image->convertToFormat(QImage::Format_RGB32) : QImage();
  slot.picture = picture.isEmpty() ? slot.image.size() : picture;
  emit changed();
}

// Shares the const lookup; dropping const is allowed because this overload is only called on a
// non-const object.
ReadbackFrames::Frame &ReadbackFrames::frame(ReadbackSource source) {
  return const_cast<Frame &>(std::as_const(*this).frame(source));
}

const ReadbackFrames::Frame &ReadbackFrames::frame(ReadbackSource source) const {
  switch (source) {
    case ReadbackSource::Before: return before_;
    case ReadbackSource::Reference: return reference_;
    case ReadbackSource::After: break;
  }
  return after_;
}

const QImage &ReadbackFrames::image(ReadbackSource source) const { return frame(source).image; }

QSize ReadbackFrames::picture(ReadbackSource source) const { return frame(source).picture; }

QList<ReadbackDraw> readbackArrangement(const session::EditSession &session, const ReadbackFrames &frames,
                                        QSizeF canvasSize) {
  const session::ViewportState &view = session.viewport();
  const double inset = session.displayInset();
  QList<ReadbackDraw> draws;
  const auto add = [&](ReadbackSource source, std::optional<QRectF> clip = std::nullopt) {
    const QImage &image = frames.image(source);
    // Leaving here also keeps an absent image's 0×0 picture out of the divisions below.
    if (image.isNull()) return;
    const QSize picture = frames.picture(source);
    const QRectF whole = readbackImageRect(picture, canvasSize, inset, view.zoomScale(), session.shownPan());
    // A part goes where it lies in the picture.
    const double across = whole.width() / picture.width(), down = whole.height() / picture.height();
    // With a 4000 pixel wide picture shown 1000 points wide, a part 2000 pixels wide at offset 800
    // starts 200 points from the picture's left edge and is 500 wide.
    draws.append({source,
                  {whole.left() + image.offset().x() * across, whole.top() + image.offset().y() * down,
                   image.width() * across, image.height() * down},
                  clip});
  };
  const ReadbackSource before =
      frames.image(ReadbackSource::Before).isNull() ? ReadbackSource::After : ReadbackSource::Before;
  // Holding the before image wins over the split; a negative split fraction means no split.
  if (view.showBefore()) {
    add(before);
  } else if (view.splitFraction() >= 0) {
    // Drawn without a clip, since the edited image appended next covers it right of the divider.
    add(session.referenceCompareActive() ? ReadbackSource::Reference : before);
    const double s = splitLogicalX(session, canvasSize);
    add(ReadbackSource::After, QRectF(s, 0, std::max(0.0, canvasSize.width() - s), canvasSize.height()));
  } else {
    add(ReadbackSource::After);
  }
  return draws;
}

}  // namespace vornel::develop
