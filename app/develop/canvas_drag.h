#pragma once

// The drag the Develop canvas makes of a press while the white-balance pick
// or the targeted curve adjustment is armed. It has no minimum distance: the
// press is the first change. The curve target moves with every change and
// ends with the release; the white-balance pick happens at the release point
// and disarms. A collapsed photo rectangle samples nothing; the curve drag
// still ends, so its history step is recorded.

#include <QObject>
#include <QPointF>
#include <QRectF>

#include <functional>
#include <optional>

namespace vornel::session {
class EditSession;
}

namespace vornel::develop {

class CanvasDrag : public QObject {
  Q_OBJECT

 public:
  // `displayedRect` answers the photo's rectangle on the canvas at each step.
  CanvasDrag(session::EditSession &session, std::function<QRectF()> displayedRect, QObject *parent = nullptr);

  // Whether a press now belongs to this drag rather than to the pan.
  bool claimsPress() const;

  void press(QPointF point);
  void move(QPointF point);
  void release(QPointF point);
  bool isActive() const { return start_.has_value(); }

 signals:
  // An image-normalised point (clamped to the photo) to pick the white
  // balance at.
  void whiteBalancePickRequested(QPointF normalizedPoint);
  // The drag's start on the photo, and how far it has moved up as a fraction
  // of the displayed photo's height (negative downward, not clamped).
  void curveTargetDragged(QPointF startNormalized, double dyFraction);
  void curveTargetDragEnded();

 private:
  void change(QPointF point);

  session::EditSession &session_;
  std::function<QRectF()> displayedRect_;
  std::optional<QPointF> start_;
};

}  // namespace vornel::develop
