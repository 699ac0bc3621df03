/*
 * Paints a hue and saturation disc and turns pointer drags, arrow keys and accessibility actions
 * into writes through two bindings. Drags pass through dragTo() and drag_, steps through nudge(),
 * and both end in write(), which stores the pair, repaints and notifies assistive technology. A
 * reset goes through the onReset_ callback instead. pressedAt_ marks a drag in progress: a press
 * on the disc sets it, endDrag() clears it, and moves or releases that arrive without it go on to
 * QWidget.
 */
#include "develop/views/color_wheel_canvas.h"

#include "develop/wheel_math.h"
#include "kit/views/accessible_factory.h"
#include "kit/views/arrow_keys.h"
#include "kit/views/theme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QConicalGradient>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace vornel::develop {

namespace {

constexpr int hueColorCount = 13;
constexpr double puckDiameter = 8;
constexpr double puckInset = 5;
constexpr double canvasNeutralAmount = 0.001;

const QString adjustHueAction = QStringLiteral("Adjust hue");
const QString adjustSaturationAction = QStringLiteral("Adjust saturation");
const QString wheelResetAction = QStringLiteral("Reset");

// Twelve hue steps round the circle, red at both ends.
const QList<QColor> &hueColors() {
  static const QList<QColor> colors = [] {
    QList<QColor> list;
    // The last step is 12 / 12 = 1.0, which fmod brings back to 0, so the list closes on the red
    // it began with and the gradient has no seam.
    for (int i = 0; i < hueColorCount; ++i) list.append(QColor::fromHsvF(std::fmod(i / 12.0, 1.0), 1, 0.92));
    return list;
  }();
  return colors;
}

// Qt's conical gradient turns counter-clockwise from its start angle, the
// wheel's hues clockwise from 12 o'clock: the stops run backwards from 90°.
QConicalGradient hueGradient(QPointF centre) {
  QConicalGradient gradient(centre, 90);
  const QList<QColor> &colors = hueColors();
  // With 13 colours the divisor is 12: index 0 lands on stop 1, index 3 on 0.75 and index 12 on 0.
  // Three quarters of a counter-clockwise turn from the top is 3 o'clock, where a clockwise hue of
  // 90° belongs.
  for (int i = 0; i < colors.size(); ++i) gradient.setColorAt(1 - double(i) / (colors.size() - 1), colors[i]);
  return gradient;
}

// The remainder is taken after rounding, so a hue that rounds up to 360 reads as 0.
QString roundedHue(double hue) { return QString::number(roundedWhole(hue) % 360); }

// Presents the wheel as a single dial without children. A dial has one increase and one decrease
// but the wheel holds two values, so two further actions choose the axis those steps act on. The
// choice is kept in the widget, where accessibilityValue() reads it too.
class AccessibleWheel : public QAccessibleWidget {
 public:
  explicit AccessibleWheel(ColorWheelCanvas *wheel) : QAccessibleWidget(wheel, QAccessible::Dial), wheel_(wheel) {}

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name) return wheel_->accessibilityName();
    if (kind == QAccessible::Value) return wheel_->accessibilityValue();
    return QAccessibleWidget::text(kind);
  }
  int childCount() const override { return 0; }
  QAccessibleInterface *child(int) const override { return nullptr; }
  QStringList actionNames() const override {
    return {increaseAction(), decreaseAction(), adjustHueAction, adjustSaturationAction, wheelResetAction};
  }
  void doAction(const QString &name) override {
    const bool saturation = wheel_->adjustAxis() == ColorWheelCanvas::AdjustAxis::Saturation;
    using Direction = ColorWheelCanvas::Direction;
    // The empty modifiers make this a plain step, whatever keys are held at the time.
    if (name == increaseAction())
      wheel_->nudge(saturation ? Direction::Up : Direction::Right, {});
    else if (name == decreaseAction())
      wheel_->nudge(saturation ? Direction::Down : Direction::Left, {});
    else if (name == adjustHueAction)
      wheel_->setAdjustAxis(ColorWheelCanvas::AdjustAxis::Hue);
    else if (name == adjustSaturationAction)
      wheel_->setAdjustAxis(ColorWheelCanvas::AdjustAxis::Saturation);
    else if (name == wheelResetAction)
      wheel_->reset();
  }
  QStringList keyBindingsForAction(const QString &) const override { return {}; }

 private:
  ColorWheelCanvas *wheel_;
};

}  // namespace

ColorWheelCanvas::ColorWheelCanvas(const QString &label, kit::ValueBinding hue, kit::ValueBinding sat,
                                   std::function<void()> onReset, QWidget *parent)
    : QWidget(parent), label_(label), hue_(std::move(hue)), sat_(std::move(sat)), onReset_(std::move(onReset)) {
  kit::installAccessibleInterface<ColorWheelCanvas, AccessibleWheel>();
  setFocusPolicy(Qt::StrongFocus);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

QSize ColorWheelCanvas::sizeHint() const {
  const int side = maxDiameter + 2 * int(ringOutset + 1);
  return {side, side};
}

// The ring's room comes off both sides: a 104 pixel square leaves 104 - 8 = 96, the largest disc.
// Below 8 pixels the result is 0 rather than negative.
double ColorWheelCanvas::diameter() const { return std::max(0.0, std::min(width(), height()) - 2 * (ringOutset + 1)); }

// Writes nothing itself: the callback has to change the bound values, and the repaint then shows
// whatever the bindings return.
void ColorWheelCanvas::reset() {
  if (onReset_) onReset_();
  update();
}

void ColorWheelCanvas::write(WheelDrag::Value value) {
  hue_.write(value.hue);
  sat_.write(value.sat);
  update();
  // The event is built after both writes, so its text describes the new pair, and only while an
  // accessibility client is active.
  if (QAccessible::isActive()) {
    QAccessibleValueChangeEvent change(this, accessibilityValue());
    QAccessible::updateAccessibility(&change);
  }
}

void ColorWheelCanvas::nudge(Direction direction, Qt::KeyboardModifiers modifiers) {
  // Shift is tested first, so with Shift and Alt both held the step is ten units.
  const double multiplier = modifiers.testFlag(Qt::ShiftModifier) ? 10 : modifiers.testFlag(Qt::AltModifier) ? 0.1 : 1;
  WheelDrag::Value value{hue_.get(), sat_.get()};
  switch (direction) {
    case Direction::Up: value.sat = WheelMath::nextSat(value.sat, +1, multiplier); break;
    case Direction::Down: value.sat = WheelMath::nextSat(value.sat, -1, multiplier); break;
    case Direction::Left: value.hue = WheelMath::nextHue(value.hue, -1, multiplier); break;
    case Direction::Right: value.hue = WheelMath::nextHue(value.hue, +1, multiplier); break;
  }
  write(value);
}

QString ColorWheelCanvas::accessibilityName() const { return label_ + QStringLiteral(" hue and saturation"); }

QString ColorWheelCanvas::accessibilityValue() const {
  const double hue = hue_.get();
  const double sat = sat_.get();
  QString value;
  // This test comes first because a NaN saturation would fail the neutral test below and be spoken
  // as a number. On the hue axis, hue 210 with saturation 0.25 gives "Hue 210 degrees, saturation
  // 25. Adjusting hue".
  if (!std::isfinite(hue) || !std::isfinite(sat)) {
    value = QStringLiteral("—");
  } else if (sat < canvasNeutralAmount) {
    value = QStringLiteral("Saturation 0, neutral");
  } else {
    value = QStringLiteral("Hue ") + roundedHue(hue) + QStringLiteral(" degrees, saturation ") +
            QString::number(roundedWhole(sat * 100));
  }
  return value + QStringLiteral(". Adjusting ") +
         (adjustAxis_ == AdjustAxis::Saturation ? QStringLiteral("saturation") : QStringLiteral("hue"));
}

void ColorWheelCanvas::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double d = diameter();
  const QPointF centre(width() / 2.0, height() / 2.0);
  const double radius = d / 2;
  QPainterPath disc;
  disc.addEllipse(centre, radius, radius);

  painter.save();
  painter.setClipPath(disc);
  painter.setPen(Qt::NoPen);
  painter.setBrush(hueGradient(centre));
  painter.drawEllipse(centre, radius, radius);
  // The white fade must lie over the hues: opaque at the centre and clear at the rim, it makes the
  // colour grow with the distance. The lower bound of 0.5 keeps the gradient's radius above zero
  // when the disc has shrunk to nothing.
  QRadialGradient fade(centre, std::max(radius, 0.5));
  fade.setColorAt(0, QColor(255, 255, 255, 255));
  fade.setColorAt(1, QColor(255, 255, 255, 0));
  painter.setBrush(fade);
  painter.drawEllipse(centre, radius, radius);

  const double hue = hue_.get();
  const double sat = std::clamp(sat_.get(), 0.0, 1.0);
  if (std::isfinite(hue)) {
    // The inset of 5 covers the puck's radius of 4 and half its 1.5 outline, 4.75 in all, so the
    // puck stays inside the disc at full saturation. On a 96 pixel disc its centre moves at most
    // 48 - 5 = 43 from the middle.
    const QPointF puck = centre + WheelMath::cartesian(hue, sat, std::max(radius - puckInset, 0.0));
    painter.setBrush(Qt::white);
    painter.setPen(QPen(QColor(0, 0, 0, 115), 1.5));
    painter.drawEllipse(puck, puckDiameter / 2, puckDiameter / 2);
  }
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(kit::Theme::surfaceRaised(), 1));
  painter.drawEllipse(centre, radius - 0.5, radius - 0.5);
  painter.restore();

  // Drawn after restore() because the ring lies outside the disc and the clip would cut it off. At
  // the largest size its radius is 48 + 3 - 0.5 = 50.5, within the widget's half width of 52.
  if (hasFocus()) {
    painter.setPen(QPen(kit::Theme::accentLine(), 1));
    const double ring = radius + ringOutset - 0.5;
    painter.drawEllipse(centre, ring, ring);
  }
}

void ColorWheelCanvas::mousePressEvent(QMouseEvent *event) {
  const QPointF centre(width() / 2.0, height() / 2.0);
  const QPointF offset = event->position() - centre;
  // The widget is square-cornered but the disc is round, so presses in the corners are passed on
  // and start no drag.
  if (event->button() != Qt::LeftButton || std::hypot(offset.x(), offset.y()) > diameter() / 2) {
    return QWidget::mousePressEvent(event);
  }
  setFocus(Qt::MouseFocusReason);
  pressedAt_ = event->position();
  emit draggingChanged(true);
  // Passes a zero movement along with the values bound at the moment of the press.
  dragTo(event->position());
}

void ColorWheelCanvas::mouseMoveEvent(QMouseEvent *event) {
  if (!pressedAt_) return QWidget::mouseMoveEvent(event);
  dragTo(event->position());
}

void ColorWheelCanvas::mouseReleaseEvent(QMouseEvent *event) {
  if (!pressedAt_ || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  endDrag();
}

void ColorWheelCanvas::endDrag() {
  // Noted before the reset clears it, so draggingChanged(false) follows only a drag that had
  // begun, and a call without one emits nothing.
  const bool wasDragging = pressedAt_.has_value();
  pressedAt_.reset();
  drag_.ended();
  if (wasDragging) emit draggingChanged(false);
}

void ColorWheelCanvas::mouseDoubleClickEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
  // Qt sends the double click in place of a second press, so no new drag starts here, and the
  // release that follows finds pressedAt_ empty. Ending a drag still in progress first keeps later
  // moves from writing over the reset.
  endDrag();
  reset();
}

void ColorWheelCanvas::dragTo(QPointF position) {
  // Read at every change: pressing Shift mid-drag rescales the whole
  // movement from the anchor.
  const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
  // The movement is measured from the press point, not from the previous event. pressedAt_ must be
  // set before this call: the press handler sets it and the move handler checks it.
  write(drag_.changed({hue_.get(), sat_.get()}, position - *pressedAt_, diameter(), held.testFlag(Qt::ShiftModifier),
                      held.testFlag(Qt::AltModifier)));
}

void ColorWheelCanvas::keyPressEvent(QKeyEvent *event) {
  const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
  switch (event->key()) {
    case Qt::Key_Up: nudge(Direction::Up, held); break;
    case Qt::Key_Down: nudge(Direction::Down, held); break;
    case Qt::Key_Left: nudge(Direction::Left, held); break;
    case Qt::Key_Right: nudge(Direction::Right, held); break;
    default: return QWidget::keyPressEvent(event);
  }
}

bool ColorWheelCanvas::event(QEvent *event) {
  // Qt offers a key as a ShortcutOverride before it matches shortcuts. Accepting it makes the
  // arrow arrive as an ordinary key press, so keyPressEvent() gets it rather than a shortcut bound
  // to the same key.
  if (kit::isArrowShortcutOverride(event)) {
    event->accept();
    return true;
  }
  // The focus ring is painted from hasFocus(), so a change of focus needs a repaint.
  if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) update();
  return QWidget::event(event);
}

}  // namespace vornel::develop
