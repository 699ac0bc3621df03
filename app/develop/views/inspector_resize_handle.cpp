/*
 * Turns a left-button drag on a narrow strip into inspector widths. A press records the screen
 * position and the stored width, each move recomputes the width from those two values, and the
 * release emits the final width. startX_ holds a value exactly while a drag runs, and the handlers
 * test it for that. The capsule's fade is separate and follows only the pointer entering and
 * leaving.
 */
#include "develop/views/inspector_resize_handle.h"

#include "develop/inspector_geometry.h"
#include "kit/views/theme.h"

#include <QMouseEvent>
#include <QPainter>

namespace vornel::develop {

namespace {
constexpr double capsuleWidth = 1;
constexpr double capsuleHeight = 36;
}  // namespace

InspectorResizeHandle::InspectorResizeHandle(std::function<double()> storedWidth, QWidget *parent)
    : QWidget(parent), storedWidth_(std::move(storedWidth)), capsule_(this, 0, [this] { update(); }) {
  setObjectName(QStringLiteral("develop.inspector.resizeHandle"));
  setFixedWidth(stripWidth);
  setToolTip(QStringLiteral("Drag to resize inspector"));
  setCursor(Qt::SizeHorCursor);
  setAttribute(Qt::WA_NoSystemBackground);
}

void InspectorResizeHandle::paintEvent(QPaintEvent *) {
  if (capsule_.value() <= 0) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(capsule_.value());
  painter.setPen(Qt::NoPen);
  painter.setBrush(kit::Theme::textDisabled());
  // Centred in the strip: at 8 wide, the capsule spans x from 3.5 to 4.5.
  const QRectF capsule(width() / 2.0 - capsuleWidth / 2, height() / 2.0 - capsuleHeight / 2, capsuleWidth,
                       capsuleHeight);
  painter.drawRoundedRect(capsule, capsuleWidth / 2, capsuleWidth / 2);
}

void InspectorResizeHandle::enterEvent(QEnterEvent *event) {
  capsule_.animateTo(1, kit::Motion::press());
  QWidget::enterEvent(event);
}

void InspectorResizeHandle::leaveEvent(QEvent *event) {
  capsule_.animateTo(0, kit::Motion::press());
  QWidget::leaveEvent(event);
}

void InspectorResizeHandle::mousePressEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  // Measured on the screen: the strip itself moves as the inspector widens.
  startX_ = event->globalPosition().x();
  start_ = storedWidth_ ? storedWidth_() : InspectorGeometry::defaultWidth;
  // Called with no movement yet, so live_ is filled and announced even if the pointer never moves.
  change(*startX_);
  event->accept();
}

void InspectorResizeHandle::mouseMoveEvent(QMouseEvent *event) {
  if (startX_) change(event->globalPosition().x());
}

// Needs startX_ to be set. The offset counts from the press, not from the previous move, so steps
// don't add up errors: press at 1000, pointer at 940 gives -60.
void InspectorResizeHandle::change(double globalX) {
  live_ = InspectorGeometry::draggedWidth(start_, globalX - *startX_);
  emit liveWidthChanged(live_);
}

void InspectorResizeHandle::mouseReleaseEvent(QMouseEvent *event) {
  if (!startX_ || event->button() != Qt::LeftButton) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  const double chosen = live_.value_or(InspectorGeometry::clampedWidth(start_));
  startX_.reset();
  live_.reset();
  // The drag state is already cleared here. The chosen width goes out before the live one ends, so
  // a directly connected listener can store it first.
  emit widthChosen(chosen);
  emit liveWidthChanged(std::nullopt);
}

}  // namespace vornel::develop
