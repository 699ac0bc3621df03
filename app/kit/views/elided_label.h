#pragma once

#include <QLabel>
#include <QString>

namespace vornel::kit {

// One line of text, shortened (in the middle unless told otherwise) when it
// does not fit; text() keeps the whole text.
class ElidedLabel : public QLabel {
  Q_OBJECT

 public:
  ElidedLabel(const QFont &font, const QColor &color, QWidget *parent = nullptr,
              Qt::TextElideMode elision = Qt::ElideMiddle);

  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  Qt::TextElideMode elision_;
};

}  // namespace vornel::kit
