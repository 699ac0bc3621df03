/*
 * Implements the bar background, the two dividers and the symbol label. The bar and the dividers
 * paint themselves over their whole rectangle, while the symbol is rendered once into a pixmap
 * when its label is made. The factory functions return children of the given parent, which then
 * owns them.
 */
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

namespace {

// Horizontal lines stretch with their layout; vertical ones have a fixed size and ignore the bar's
// height.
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
    // Replaces the text colour's own alpha; the doubled opacity has to stay within 0 to 1.
    line.setAlphaF(Theme::hairlineOpacity * 2);
    painter.fillRect(rect(), line);
  }
};

}  // namespace

QWidget *horizontalDivider(QWidget *parent) { return new Hairline(Qt::Horizontal, parent); }

QWidget *verticalDivider(QWidget *parent) { return new Hairline(Qt::Vertical, parent); }

QLabel *symbolLabel(const QString &name, const QFont &font, const QColor &tint, QWidget *parent) {
  auto *label = new QLabel(parent);
  // Rounded to whole pixels: an extent of 13.6 gives a 14 px square.
  const int extent = qRound(kit::symbolExtent(font));
  label->setPixmap(kit::symbolIcon(name, tint).pixmap(extent, extent));
  // A picture without text: screen readers pass over it.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

}  // namespace vornel::library
