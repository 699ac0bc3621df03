/*
 * Makes small themed widgets: a QLabel for text and a custom-painted square for a symbol.
 */
#include "kit/views/themed_label.h"

#include <QLabel>
#include <QPainter>

#include "kit/views/symbol.h"
#include "kit/views/text_colour.h"

namespace vornel::kit {

namespace {

// Takes its fixed size from the font once, at construction, and keeps only the name and tint for
// painting.
class SymbolLabel : public QWidget {
 public:
  SymbolLabel(const QString &symbol, const QFont &font, const QColor &tint, QWidget *parent)
      : QWidget(parent), symbol_(symbol), tint_(tint) {
    // The conversion drops any fraction, so an extent of 10.5 gives a side of 10.
    const int side = int(symbolExtent(font));
    setFixedSize(side, side);
  }

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter painter(this);
    paintSymbol(painter, QRectF(rect()), symbol_, tint_);
  }

 private:
  QString symbol_;
  QColor tint_;
};

}  // namespace

QLabel *themedLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent,
                    Qt::Alignment alignment) {
  auto *label = new QLabel(text, parent);
  // QLabel otherwise detects rich text by itself, and a text such as "<b>" would be read as markup
  // instead of shown.
  label->setTextFormat(Qt::PlainText);
  label->setFont(font);
  label->setAlignment(alignment);
  setTextColour(*label, color);
  return label;
}

QWidget *symbolLabel(const QString &symbol, const QFont &font, const QColor &tint, QWidget *parent) {
  return new SymbolLabel(symbol, font, tint, parent);
}

}  // namespace vornel::kit
