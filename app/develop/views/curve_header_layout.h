#pragma once

#include <QLayout>
#include <QList>

namespace vornel::develop {

// The tone-curve editor's header: its first item (the point readout) at the
// leading edge and the others (the buttons) at the trailing edge, on one
// line where the readout fits beside them. Where it does not, the buttons
// keep the line and the readout takes one of its own under them: a readout
// cut short ("IN 126 → OUT") says nothing.
class CurveHeaderLayout : public QLayout {
  Q_OBJECT

 public:
  explicit CurveHeaderLayout(int spacing);
  ~CurveHeaderLayout() override;

  void addItem(QLayoutItem *item) override;
  QLayoutItem *itemAt(int index) const override;
  QLayoutItem *takeAt(int index) override;
  int count() const override { return int(items_.size()); }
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
  QList<QLayoutItem *> items_;
};

}  // namespace vornel::develop
