#pragma once

#include "kit/views/item_list_layout.h"

namespace vornel::develop {

// The tone-curve editor's header: its first item (the point readout) at the
// leading edge and the others (the buttons) at the trailing edge, on one
// line where the readout fits beside them. Where it does not, the buttons
// keep the line and the readout takes one of its own under them: a readout
// cut short ("IN 126 → OUT") says nothing.
class CurveHeaderLayout : public kit::ItemListLayout {
  Q_OBJECT

 public:
  explicit CurveHeaderLayout(int spacing);

  Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  // Everything on one line.
  QSize sizeHint() const override;
  // The readout under the buttons.
  QSize minimumSize() const override;
  void setGeometry(const QRect &rect) override;

 private:
  struct Parts {
    QSize leading{0, 0};
    QSize trailing{0, 0};
  };
  Parts parts() const;
  // The height the items take in `rect`'s width; places them when `place`.
  int arrange(const QRect &rect, bool place) const;

  int gap_;
};

}  // namespace vornel::develop
