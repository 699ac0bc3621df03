#pragma once

#include <QLayout>
#include <QList>

namespace vornel::kit {

// Items in as many equal columns of at least `minColumnWidth` as the width
// allows, filled row by row, `spacing` apart both ways.
class AdaptiveGrid : public QLayout {
  Q_OBJECT

 public:
  explicit AdaptiveGrid(int minColumnWidth, int spacing, QWidget *parent = nullptr);
  ~AdaptiveGrid() override;

  // The column count for a width; at least one.
  int columnsFor(int width) const;

  void addItem(QLayoutItem *item) override;
  QLayoutItem *itemAt(int index) const override;
  QLayoutItem *takeAt(int index) override;
  int count() const override { return int(items_.size()); }
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  void setGeometry(const QRect &rect) override;

 private:
  int rowHeight() const;

  int minColumnWidth_;
  int gap_;
  QList<QLayoutItem *> items_;
};

}  // namespace vornel::kit
