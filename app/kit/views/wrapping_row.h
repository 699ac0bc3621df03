#pragma once

#include "kit/views/item_list_layout.h"

namespace vornel::kit {

// Items at their ideal sizes from the leading end, `spacing` apart, carried
// onto a new line, `spacing` below, where the next one would not fit; each
// centred in its line's height. Nothing is cut unless one item alone is
// wider than the row.
class WrappingRow : public ItemListLayout {
  Q_OBJECT

 public:
  explicit WrappingRow(QWidget *parent = nullptr, int spacing = 6);

  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  // All items on one line.
  QSize sizeHint() const override;
  // The widest item, on a line of its own.
  QSize minimumSize() const override;
  void setGeometry(const QRect &rect) override;

 private:
  // The height the items take in `rect`'s width; places them when `place`.
  int arrange(const QRect &rect, bool place) const;

  int gap_;
};

}  // namespace vornel::kit
