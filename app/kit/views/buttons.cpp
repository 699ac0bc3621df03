/*
 * Holds small controls that paint themselves from theme colours, plus a hover fill that can be
 * attached to a widget of another class. The PressableButton subclasses draw in paintLabel,
 * whereas AppIconView and SymbolButton draw in paintEvent. Where there is a hover effect, an
 * AnimatedNumber runs between 0 and 1 and asks for a repaint as it moves, and painting reads its
 * current value. Changes of state therefore go through update() and nothing is drawn outside a
 * paint event.
 */
#include "kit/views/buttons.h"

#include "kit/views/chrome_materials.h"
#include "kit/views/symbol.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vornel::kit {

AppIconView::AppIconView(int size, QWidget *parent) : QWidget(parent), size_(size) { setFixedSize(size, size); }

QSize AppIconView::sizeHint() const { return QSize(size_, size_); }

void AppIconView::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRect square(0, 0, size_, size_);
  // Read at each paint, so an icon set on the application later shows at the next repaint.
  const QIcon icon = QGuiApplication::windowIcon();
  if (!icon.isNull()) {
    icon.paint(&painter, square, Qt::AlignCenter);
    return;
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(horizontalGradient(Theme::halation(), QRectF(square)));
  painter.drawEllipse(QRectF(square));
}

ProviderButton::ProviderButton(const QString &title, const QString &symbol, QWidget *parent)
    : PressableButton(parent), symbol_(symbol), hover_(this, 0, [this] { update(); }) {
  setText(title);
  setAccessibleName(title);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// The symbol's share includes its gap to the title, so a button without a symbol starts its title
// right at the padding.
QSize ProviderButton::sizeHint() const {
  const QFontMetricsF metrics(Theme::body());
  const double symbolWidth = symbol_.isEmpty() ? 0 : symbolExtent(Theme::body()) + Theme::padInner;
  return QSize(int(std::ceil(metrics.horizontalAdvance(text()) + symbolWidth + Theme::padContent * 2)),
               int(std::ceil(metrics.height() + Theme::padCompact * 2)));
}

void ProviderButton::paintLabel(QPainter &painter, const QRectF &rect) {
  QPainterPath shape;
  shape.addRoundedRect(rect, Theme::radius, Theme::radius);
  painter.fillPath(shape, mixColors(Theme::surfaceRaised(), Theme::surfaceActive(), hover_.value()));
  // The border is centred on the edge here, unlike the kit's inside strokes.
  painter.setPen(QPen(withOpacity(Qt::white, Theme::hairlineOpacity), 1));
  painter.drawRoundedRect(rect, Theme::radius, Theme::radius);
  QRectF label = rect.adjusted(Theme::padContent, Theme::padCompact, -Theme::padContent, -Theme::padCompact);
  if (!symbol_.isEmpty()) {
    const double extent = symbolExtent(Theme::body());
    paintSymbol(painter, QRectF(label.left(), label.center().y() - extent / 2, extent, extent), symbol_,
                Theme::textPrimary());
    // Moves the text's left edge past the symbol by the same amount that sizeHint added for it.
    label.setLeft(label.left() + extent + Theme::padInner);
  }
  painter.setFont(Theme::body());
  painter.setPen(Theme::textPrimary());
  painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

void ProviderButton::hoverChanged() { hover_.animateTo(isHovering() ? 1 : 0, Motion::press()); }

namespace {

// Paints the fill before the widget paints itself: an event filter sees the
// paint event first, and painting on the widget is allowed while it is
// delivered.
class HoverHighlighter : public QObject {
 public:
  // The widget is the QObject parent, so the filter is deleted with it and widget_ stays valid for
  // as long as events arrive.
  HoverHighlighter(QWidget *widget, QColor fill, double radius)
      : QObject(widget), widget_(widget), fill_(fill), radius_(radius), hover_(this, 0, [widget] {
          widget->update();
        }) {
    widget->setAttribute(Qt::WA_Hover);
    widget->installEventFilter(this);
  }

 protected:
  // Returns false on every path, so the widget still handles each event itself, including the
  // paint that goes over this fill.
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (watched != widget_) return false;
    switch (event->type()) {
      case QEvent::Enter: hover_.animateTo(1, Motion::press()); break;
      case QEvent::Leave: hover_.animateTo(0, Motion::press()); break;
      case QEvent::Paint:
        // At rest nothing is painted. The painter lives in this block so that it ends before the
        // widget opens its own; Qt allows one active painter on a device at a time.
        if (hover_.value() > 0) {
          QPainter painter(widget_);
          painter.setRenderHint(QPainter::Antialiasing);
          QPainterPath shape;
          shape.addRoundedRect(QRectF(widget_->rect()), radius_, radius_);
          painter.fillPath(shape, withOpacity(fill_, hover_.value()));
        }
        break;
      default: break;
    }
    return false;
  }

 private:
  QWidget *widget_;
  QColor fill_;
  double radius_;
  AnimatedNumber hover_;
};

}  // namespace

// The pointer isn't kept because the widget owns the highlighter. Each call installs another one,
// so a second call on the same widget stacks a second fill instead of replacing the first.
void hoverHighlight(QWidget *widget, const QColor &fill, double radius) { new HoverHighlighter(widget, fill, radius); }

SymbolButton::SymbolButton(const QString &symbol, const QFont &font, const QColor &tint, QSize frame, QWidget *parent)
    : QAbstractButton(parent), symbol_(symbol), font_(font), tint_(tint), frame_(frame) {
  // The fixed size comes from the frame, not the symbol, so the click area can be larger than what
  // is drawn.
  setFixedSize(frame);
  setFocusPolicy(Qt::NoFocus);
}

void SymbolButton::setTint(const QColor &tint) {
  tint_ = tint;
  update();
}

// Changes the drawing alone: at 0 the button remains visible to Qt and still takes clicks unless
// it is disabled or hidden.
void SymbolButton::setOpacity(double opacity) {
  if (opacity_ == opacity) return;
  opacity_ = opacity;
  update();
}

void SymbolButton::paintEvent(QPaintEvent *) {
  if (opacity_ <= 0) return;
  QPainter painter(this);
  painter.setOpacity(opacity_);
  const double extent = symbolExtent(font_);
  // Taken as QRectF because the integer centre of a QRect is off by half a pixel for even sizes.
  const QPointF centre = QRectF(rect()).center();
  paintSymbol(painter, QRectF(centre.x() - extent / 2, centre.y() - extent / 2, extent, extent), symbol_, tint_);
}

TextLinkButton::TextLinkButton(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
    : PressableButton(parent), font_(font), color_(color) {
  setText(text);
  setCursor(Qt::PointingHandCursor);
}

QSize TextLinkButton::sizeHint() const {
  const QFontMetrics metrics(font_);
  // Leaves 2 px on each side of the centred text.
  return {metrics.horizontalAdvance(text()) + 4, metrics.height() + 4};
}

void TextLinkButton::paintLabel(QPainter &painter, const QRectF &rect) {
  painter.setFont(font_);
  painter.setPen(color_);
  painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, text());
}

}  // namespace vornel::kit
