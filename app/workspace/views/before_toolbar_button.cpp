/*
 * Tells a click from a hold with a single-shot timer that starts on the left press. If it runs
 * out, the hold begins and the release ends it; if release or movement stops it first, the hold
 * never starts and an ordinary click toggles the view.
 */
#include "workspace/views/before_toolbar_button.h"

#include "session/edit_session.h"

#include <QMouseEvent>

namespace vornel::workspace {

BeforeToolbarButton::BeforeToolbarButton(session::EditSession &session, QWidget *parent)
    : QToolButton(parent), session_(session) {
  holdTimer_.setSingleShot(true);
  holdTimer_.setInterval(holdMilliseconds);
  connect(&holdTimer_, &QTimer::timeout, this, [this] {
    longPressActive_ = true;
    session_.beginBeforeHold();
  });
  connect(this, &QToolButton::clicked, this, [this] {
    if (!longPressActive_) session_.toggleBeforeAfter();
  });
}

void BeforeToolbarButton::mousePressEvent(QMouseEvent *event) {
  if (event->button() == Qt::LeftButton) {
    pressPosition_ = event->position().toPoint();
    holdTimer_.start();
  }
  QToolButton::mousePressEvent(event);
}

void BeforeToolbarButton::mouseMoveEvent(QMouseEvent *event) {
  // The distance is the sum of both axes: 7 px across and 6 px down make 13 and cancel the hold,
  // while 12 does not. Once the hold has begun the timer is inactive, so later movement changes
  // nothing.
  if (holdTimer_.isActive() && (event->position().toPoint() - pressPosition_).manhattanLength() > holdSlop)
    holdTimer_.stop();
  QToolButton::mouseMoveEvent(event);
}

void BeforeToolbarButton::mouseReleaseEvent(QMouseEvent *event) {
  // Stopped first, so that a short press cannot turn into a hold after the button is up.
  holdTimer_.stop();
  if (event->button() == Qt::LeftButton && longPressActive_) {
    session_.endBeforeHold();
    // Cleared on the next turn, so the click this release sends finds the
    // hold still active and toggles nothing.
    QTimer::singleShot(0, this, [this] { longPressActive_ = false; });
  }
  QToolButton::mouseReleaseEvent(event);
}

}  // namespace vornel::workspace
