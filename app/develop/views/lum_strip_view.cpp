/*
 * Draws one luminance value as a thumb on a gradient strip and turns drags, arrow keys and
 * accessibility actions into changes to it. Drag moves and nudges both go through write(), which
 * stores, repaints and announces the value, while reset() leaves the change to the callback given
 * at construction. No copy of the value is kept here: painting and stepping read the binding
 * afresh. pressedAt_ marks a drag in progress, set by a left press and cleared by endDrag().
 */
#include "develop/views/lum_strip_view.h"

#include "kit/views/accessible_factory.h"
#include "kit/views/arrow_keys.h"
#include "kit/views/theme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vornel::develop {

namespace {

constexpr double cornerRadius = 2;
constexpr double thumbWidth = 4;

const QString stripResetAction = QStringLiteral("Reset");

class AccessibleStrip : public QAccessibleWidget {
 public:
  explicit AccessibleStrip(LumStripView *strip) : QAccessibleWidget(strip, QAccessible::Slider), strip_(strip) {}

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name) return strip_->accessibilityName();
    if (kind == QAccessible::Value) return strip_->accessibilityValue();
    return QAccessibleWidget::text(kind);
  }
  int childCount() const override { return 0; }
  QAccessibleInterface *child(int) const override { return nullptr; }
  QStringList actionNames() const override { return {increaseAction(), decreaseAction(), stripResetAction}; }
  // Steps are sent with empty modifiers, so an assistive tool gets the plain step whatever keys
  // are held.
  void doAction(const QString &name) override {
    if (name == increaseAction())
      strip_->nudge(+1, {});
    else if (name == decreaseAction())
      strip_->nudge(-1, {});
    else if (name == stripResetAction)
      strip_->reset();
  }
  QStringList keyBindingsForAction(const QString &) const override { return {}; }

 private:
  LumStripView *strip_;
};

}  // namespace

LumStripView::LumStripView(const QString &label, kit::ValueBinding lum, std::function<void()> onReset, QWidget *parent)
    : QWidget(parent), label_(label), lum_(std::move(lum)), onReset_(std::move(onReset)) {
  kit::installAccessibleInterface<LumStripView, AccessibleStrip>();
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // 10 + 2 * 3 = 16 pixels: the strip itself plus room for the focus ring above and below.
  setFixedHeight(stripHeight + 2 * ringOutset);
}

// A widget 100 wide gives a strip from x = 3 to 97. The max() keeps the width from going negative
// when the widget is narrower than 6.
QRectF LumStripView::stripRect() const {
  return QRectF(ringOutset, ringOutset, std::max(0, width() - 2 * ringOutset), stripHeight);
}

void LumStripView::reset() {
  if (onReset_) onReset_();
  update();
}

void LumStripView::write(double value) {
  lum_.write(value);
  update();
  // Comes after the write because accessibilityValue() reads the binding, so the event carries the
  // new text.
  if (QAccessible::isActive()) {
    QAccessibleValueChangeEvent change(this, accessibilityValue());
    QAccessible::updateAccessibility(&change);
  }
}

// Shift is tested first, so it wins when Alt is held too.
void LumStripView::nudge(int direction, Qt::KeyboardModifiers modifiers) {
  const double multiplier = modifiers.testFlag(Qt::ShiftModifier) ? 10 : modifiers.testFlag(Qt::AltModifier) ? 0.1 : 1;
  write(WheelMath::nextLum(lum_.get(), direction, multiplier));
}

// A value of 0.256 reads "+26" and 0 reads "+0"; a value that is not finite has no number to show
// and gives a dash.
QString LumStripView::accessibilityValue() const {
  const double lum = lum_.get();
  if (!std::isfinite(lum)) return QStringLiteral("—");
  return QString::asprintf("%+.0f", lum * 100);
}

void LumStripView::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF strip = stripRect();
  QLinearGradient ramp(strip.topLeft(), strip.topRight());
  ramp.setColorAt(0, Qt::black);
  // The grey stop sits at the middle, where a value of 0 puts the thumb.
  ramp.setColorAt(0.5, QColor::fromRgbF(0.5, 0.5, 0.5));
  ramp.setColorAt(1, Qt::white);
  painter.setPen(Qt::NoPen);
  painter.setBrush(ramp);
  painter.drawRoundedRect(strip, cornerRadius, cornerRadius);

  const double lum = lum_.get();
  if (std::isfinite(lum)) {
    // Maps −1…1 onto the strip: on one 94 wide starting at 3, a value of 0.5 lands at 3 + 0.75 *
    // 94 = 73.5. At either end the thumb and its rim stick out 3 pixels, which is just what
    // ringOutset leaves.
    const double centre = strip.left() + (std::clamp(lum, -1.0, 1.0) + 1) / 2 * strip.width();
    const QRectF thumb(centre - thumbWidth / 2, strip.top(), thumbWidth, strip.height());
    // The dark rim goes under the thumb so that white still shows at the white end.
    painter.setBrush(QColor(0, 0, 0, 84));
    painter.drawRoundedRect(thumb.adjusted(-1, -1, 1, 1), thumbWidth / 2 + 1, thumbWidth / 2 + 1);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(thumb, thumbWidth / 2, thumbWidth / 2);
  }
  if (hasFocus()) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kit::Theme::accentLine(), 1));
    painter.drawRoundedRect(strip.adjusted(-ringOutset + 0.5, -ringOutset + 0.5, ringOutset - 0.5, ringOutset - 0.5),
                            cornerRadius, cornerRadius);
  }
}

void LumStripView::mousePressEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  setFocus(Qt::MouseFocusReason);
  // Must be set before the call to mouseMoveEvent() below, which ignores moves without it. That
  // call hands drag_ a first offset of 0.
  pressedAt_ = event->position();
  emit draggingChanged(true);
  mouseMoveEvent(event);
}

void LumStripView::mouseMoveEvent(QMouseEvent *event) {
  if (!pressedAt_) return QWidget::mouseMoveEvent(event);
  const bool shift = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
  // The offset is measured from the press, not from the previous move. No value back from drag_
  // means nothing is written.
  if (const std::optional<double> value =
          drag_.changed(lum_.get(), event->position().x() - pressedAt_->x(), stripRect().width(), shift)) {
    write(*value);
  }
}

void LumStripView::mouseReleaseEvent(QMouseEvent *event) {
  if (!pressedAt_ || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  endDrag();
}

// Can be called with no drag running: the signal goes out only if one was.
void LumStripView::endDrag() {
  const bool wasDragging = pressedAt_.has_value();
  pressedAt_.reset();
  drag_.ended();
  if (wasDragging) emit draggingChanged(false);
}

void LumStripView::mouseDoubleClickEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
  endDrag();
  reset();
}

void LumStripView::keyPressEvent(QKeyEvent *event) {
  const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
  switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Right: nudge(+1, held); break;
    case Qt::Key_Down:
    case Qt::Key_Left: nudge(-1, held); break;
    default: return QWidget::keyPressEvent(event);
  }
}

bool LumStripView::event(QEvent *event) {
  // Accepting the override makes Qt deliver the arrow as a plain key press, so a shortcut on the
  // same key does not take it.
  if (kit::isArrowShortcutOverride(event)) {
    event->accept();
    return true;
  }
  // The ring is painted only with focus, so gaining or losing it needs a repaint.
  if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) update();
  return QWidget::event(event);
}

}  // namespace vornel::develop
