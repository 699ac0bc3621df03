/*
 * Maps between a bound value, a fraction from 0 to 1 and a pixel position, both to paint the track
 * and to follow the pointer. Painting reads the value from the binding and turns it into a thumb
 * position. Mouse input goes the other way through follow, and arrow keys go through nudge. Both
 * write the binding first, then emit edited and repaint, so listeners can read the new value. The
 * settings' range and curve serve both directions, which keeps the thumb under the pointer.
 */
#include "kit/views/slider_track.h"

#include "kit/views/arrow_keys.h"
#include "kit/views/focus_ring.h"
#include "kit/views/theme.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vornel::kit {

namespace {

constexpr double thumbGrowth = 1.18;
constexpr double originMarkWidth = 1.5;
constexpr double originMarkHeight = 7;

// An empty fill, as when the value sits on the origin, draws nothing.
void fillCapsule(QPainter &painter, const QRectF &rect, const QBrush &brush) {
  if (rect.width() <= 0) return;
  QPainterPath capsule;
  capsule.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
  painter.fillPath(capsule, brush);
}

}  // namespace

SliderTrack::SliderTrack(ValueBinding value, TrackSettings settings, QWidget *parent)
    : QWidget(parent), value_(std::move(value)), settings_(std::move(settings)), hover_(this, 0, [this] { update(); }) {
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SliderTrack::setSettings(TrackSettings settings) {
  settings_ = std::move(settings);
  update();
}

QSize SliderTrack::sizeHint() const { return QSize(160, int(thumbDiameter + ringOutset * 2)); }

// With a 10 pixel thumb and 3 pixels of ring on each side this is 17 wide, which leaves the thumb
// exactly one pixel of travel.
QSize SliderTrack::minimumSizeHint() const {
  return QSize(int(thumbDiameter + ringOutset * 2 + 1), int(thumbDiameter + ringOutset * 2));
}

QRectF SliderTrack::barRect() const {
  return QRectF(rect()).adjusted(ringOutset, ringOutset, -ringOutset, -ringOutset);
}

// The thumb's centre stops half a diameter short of either end. The floor of 1 keeps follow from
// dividing by zero or a negative width in a very narrow widget.
double SliderTrack::usableWidth() const { return std::max(barRect().width() - thumbDiameter, 1.0); }

// At a width of 160 the bar is 154 and the travel 144, so fractions 0, 0.5 and 1 land at 8, 80 and
// 152.
double SliderTrack::xForFraction(double fraction) const {
  return barRect().left() + thumbDiameter / 2 + usableWidth() * fraction;
}

void SliderTrack::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF area = barRect();
  const double hovering = hover_.value();
  const double centreY = area.center().y();
  const QRectF bar(area.left(), centreY - barHeight / 2, area.width(), barHeight);

  fillCapsule(painter, bar, mixColors(Theme::track(), Theme::surfaceActive(), hovering));
  if (settings_.tint) {
    painter.save();
    painter.setOpacity(0.55 + (0.7 - 0.55) * hovering);
    fillCapsule(painter, bar, horizontalGradient(*settings_.tint, bar));
    painter.restore();
  }
  const double f = SliderMath::frac(value(), settings_.range, settings_.curve);
  // A default outside the range is clamped, so the fill then starts at the nearer end.
  const double o = SliderMath::frac(settings_.range.clamped(settings_.origin), settings_.range, settings_.curve);
  const double xf = xForFraction(f);
  const double xo = xForFraction(o);
  // A tinted track shows its gradient along the whole bar, so an accent fill would cover it.
  if (!settings_.tint) {
    fillCapsule(painter, QRectF(std::min(xf, xo), bar.top(), std::abs(xf - xo), barHeight), Theme::accent());
  }
  // The mark is left out when the origin lies at an end of the track.
  if (o > 0.001 && o < 0.999) {
    painter.fillRect(
        QRectF(xo - originMarkWidth / 2, centreY - originMarkHeight / 2, originMarkWidth, originMarkHeight),
        Theme::textDisabled());
  }
  const double diameter = thumbDiameter * (1 + (thumbGrowth - 1) * hovering);
  painter.setPen(Qt::NoPen);
  painter.setBrush(withOpacity(Qt::black, 0.4));
  painter.drawEllipse(QPointF(xf, centreY + 0.5), diameter / 2 + 1, diameter / 2 + 1);
  painter.setBrush(Qt::white);
  painter.drawEllipse(QPointF(xf, centreY), diameter / 2, diameter / 2);

  if (hasFocus()) paintFocusRing(painter, QRectF(rect()), Theme::radius);
}

void SliderTrack::follow(double x, Qt::KeyboardModifiers modifiers) {
  const double usable = usableWidth();
  const double localX = x - barRect().left();
  double result = 0;
  if (modifiers.testFlag(Qt::ShiftModifier)) {
    // Taken when Shift is first seen in a drag, so the thumb carries on from its current value
    // instead of jumping to the pointer. Later moves are measured from this fixed point, so
    // rounding to the step doesn't build up from one move to the next.
    if (!fineAnchor_) fineAnchor_ = FineAnchor{value(), localX};
    const double fraction = std::clamp(SliderMath::frac(fineAnchor_->value, settings_.range, settings_.curve) +
                                           (localX - fineAnchor_->x) / usable * SliderMath::scrubFineGain,
                                       0.0, 1.0);
    result = SliderMath::snapped(SliderMath::value(fraction, settings_.range, settings_.curve), settings_.range,
                                 settings_.step);
  } else {
    // Dropping the anchor lets the next press of Shift start from the value and position of that
    // moment.
    fineAnchor_.reset();
    // The inverse of xForFraction: in a widget 160 wide, x = 80 gives (77 - 5) / 144 = 0.5.
    const double fraction = std::clamp(std::clamp(localX - thumbDiameter / 2, 0.0, usable) / usable, 0.0, 1.0);
    result = SliderMath::value(fraction, settings_.range, settings_.curve);
    // The grid counts from zero, not from the start of the range.
    if (settings_.step > 0) result = std::round(result / settings_.step) * settings_.step;
    // Checked after the step, so a detent wins even if it lies off the grid.
    if (const auto detent = SliderMath::nearestDetent(
            fraction, std::span<const double>(settings_.detents.constData(), size_t(settings_.detents.size())),
            settings_.range, settings_.curve)) {
      result = *detent;
    }
    // Rounding can leave the range: with a step of 0.6 and a range of 0 to 1, the right end rounds
    // to 1.2 and is brought back to 1.
    result = settings_.range.clamped(result);
  }
  value_.write(result);
  emit edited();
  update();
}

void SliderTrack::mousePressEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  dragging_ = true;
  // Sent before the first write, so a listener knows of the drag before any value changes.
  emit draggingChanged(true);
  follow(event->position().x(), event->modifiers());
}

void SliderTrack::mouseMoveEvent(QMouseEvent *event) {
  if (!dragging_) return;
  follow(event->position().x(), event->modifiers());
}

void SliderTrack::mouseReleaseEvent(QMouseEvent *event) {
  if (!dragging_ || event->button() != Qt::LeftButton) return;
  dragging_ = false;
  fineAnchor_.reset();
  emit draggingChanged(false);
}

void SliderTrack::nudge(int direction, Qt::KeyboardModifiers modifiers) {
  value_.write(SliderMath::nudged(value(), direction, modifiers, settings_.step, settings_.range));
  emit edited();
  update();
  // The value is read back from the binding, so assistive technology hears what was stored.
  QAccessibleValueChangeEvent change(this, value());
  QAccessible::updateAccessibility(&change);
}

void SliderTrack::keyPressEvent(QKeyEvent *event) {
  switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Right: nudge(+1, event->modifiers()); break;
    case Qt::Key_Down:
    case Qt::Key_Left: nudge(-1, event->modifiers()); break;
    default: QWidget::keyPressEvent(event);
  }
}

bool SliderTrack::event(QEvent *event) {
  // The arrows belong to the focused track, not to the photo navigation of
  // the menus.
  if (isArrowShortcutOverride(event)) {
    // Accepting the override makes Qt deliver the key to keyPressEvent instead of triggering a
    // shortcut.
    event->accept();
    return true;
  }
  return QWidget::event(event);
}

void SliderTrack::enterEvent(QEnterEvent *event) {
  hover_.animateTo(1, Motion::press());
  QWidget::enterEvent(event);
}

void SliderTrack::leaveEvent(QEvent *event) {
  hover_.animateTo(0, Motion::press());
  QWidget::leaveEvent(event);
}

}  // namespace vornel::kit
