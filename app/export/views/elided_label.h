#pragma once

#include <QLabel>
#include <QString>

namespace vornel::exporting {

// One line of text, shortened in the middle when it does not fit; text()
// keeps the whole text.
class ElidedLabel : public QLabel {
  Q_OBJECT

 public:
  ElidedLabel(const QFont &font, const QColor &color, QWidget *parent = nullptr);

  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent *event) override;
};

}  // namespace vornel::exporting
