#pragma once

#include "kit/views/motion.h"
#include "kit/views/pressable_button.h"

#include <QColor>
#include <QFont>
#include <QString>

namespace vornel::kit {

// A small bordered button: an optional symbol and a text on a raised
// rounded fill with a hairline border. A disabled one is drawn at 0.4.
class BorderedButton : public PressableButton {
  Q_OBJECT

 public:
  BorderedButton(const QString &text, const QString &symbol, const QFont &font, QWidget *parent = nullptr);

  void setTint(const QColor &tint);
  // Centres the label and takes the width it is given.
  void fillWidth();

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

  static constexpr double disabledOpacity = 0.4;

 protected:
  void paintLabel(QPainter &painter, const QRectF &rect) override;
  void hoverChanged() override;
  void changeEvent(QEvent *event) override;

 private:
  QString symbol_;
  QFont font_;
  QColor tint_;
  AnimatedNumber hover_;
};

}  // namespace vornel::kit
