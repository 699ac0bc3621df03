#pragma once

#include <QLabel>
#include <QString>

namespace vornel::kit {

// One line of plain text, shortened (in the middle unless told otherwise)
// when it does not fit; text() keeps the whole text, and screen readers hear
// it.
class ElidedLabel : public QLabel {
  Q_OBJECT

 public:
  // How narrow a layout may make it: down to nothing, or down to a few
  // ellipses (the whole text when that is shorter), so that a cut text still
  // shows it was cut.
  enum class Floor { none, ellipses };

  ElidedLabel(const QFont &font, const QColor &color, QWidget *parent = nullptr,
              Qt::TextElideMode elision = Qt::ElideMiddle);

  void setFloor(Floor floor);
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  Qt::TextElideMode elision_;
  Floor floor_ = Floor::none;
};

}  // namespace vornel::kit
