#pragma once

#include "kit/views/item_list_layout.h"

#include <QList>

namespace vornel::kit {

// One horizontal line that shows only as many of its items, from the
// leading end, as fit the width; the first that does not fit and every later
// one are left out (given no room at the trailing edge), even a later one
// that would be narrow enough.
class FittingRow : public ItemListLayout {
  Q_OBJECT

 public:
  explicit FittingRow(QWidget *parent = nullptr, double spacing = 6);

  // The ideal sizes of the leading items that fit in `width` (infinite: all).
  QList<QSize> fitting(double width) const;
  // The row's size for an offered width: the fitting items and their gaps,
  // as tall as the tallest item, left-out ones included.
  QSize sizeThatFits(double width) const;

  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect &rect) override;
  Qt::Orientations expandingDirections() const override { return {}; }

 private:
  double spacing_;
};

}  // namespace vornel::kit
