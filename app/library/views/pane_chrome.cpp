#include "library/views/pane_chrome.h"

#include "kit/views/chrome_materials.h"
#include "kit/views/symbol.h"
#include "kit/views/theme.h"
#include "kit/gui/symbol_icon.h"

#include <QLabel>
#include <QPainter>

namespace vornel::library {

using kit::Theme;

ChromeBar::ChromeBar(QWidget *parent) : QWidget(parent) {}

void ChromeBar::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  kit::paintChromeMaterial(painter, rect());
}

MiddleElidedLabel::MiddleElidedLabel(QWidget *parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void MiddleElidedLabel::setText(const QString &text) {
  if (text == text_) return;
  text_ = text;
  setAccessibleName(text);
  updateGeometry();
  update();
}

void MiddleElidedLabel::setTextColor(const QColor &colour) {
  colour_ = colour;
  update();
}

QSize MiddleElidedLabel::sizeHint() const {
  const QFontMetrics metrics(font());
  return {metrics.horizontalAdvance(text_) + 1, metrics.height()};
}

QSize MiddleElidedLabel::minimumSizeHint() const {
  const QFontMetrics metrics(font());
  return {std::min(metrics.horizontalAdvance(QStringLiteral("…")) * 4, sizeHint().width()), metrics.height()};
}

void MiddleElidedLabel::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setPen(colour_);
  painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(text_, Qt::ElideMiddle, width()));
}

namespace {

class Hairline : public QWidget {
 public:
  Hairline(Qt::Orientation orientation, QWidget *parent) : QWidget(parent) {
    if (orientation == Qt::Horizontal) {
      setFixedHeight(1);
      setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
      setFixedSize(1, 14);
    }
  }

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    QColor line = Theme::textPrimary();
    line.setAlphaF(Theme::hairlineOpacity * 2);
    painter.fillRect(rect(), line);
  }
};

}  // namespace

QWidget *horizontalDivider(QWidget *parent) { return new Hairline(Qt::Horizontal, parent); }

QWidget *verticalDivider(QWidget *parent) { return new Hairline(Qt::Vertical, parent); }

QLabel *symbolLabel(const QString &name, const QFont &font, const QColor &tint, QWidget *parent) {
  auto *label = new QLabel(parent);
  const int extent = qRound(kit::symbolExtent(font));
  label->setPixmap(kit::symbolIcon(name, tint).pixmap(extent, extent));
  // A picture without text: screen readers pass over it.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

}  // namespace vornel::library
