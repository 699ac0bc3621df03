#pragma once

// The list of a tool's items (masks, spots) as chips, one per row: a select
// button with the item's symbol and title over a rounded fill, and a delete
// button at the trailing edge. It keeps no selection: the owner hands it the
// chips and reacts to the two signals. Chips are changed in place; rows are
// added or removed only when the count changes.

#include "develop/tool_chips.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

namespace vornel::kit {
class SymbolButton;
}

namespace vornel::develop {

class ToolChipButton : public QAbstractButton {
  Q_OBJECT

 public:
  explicit ToolChipButton(QWidget *parent = nullptr);

  void setChip(const ToolChipM &chip);
  const ToolChipM &chip() const { return chip_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  ToolChipM chip_;
};

class ToolChipList : public QWidget {
  Q_OBJECT

 public:
  explicit ToolChipList(QWidget *parent = nullptr);

  void setChips(const QList<ToolChipM> &chips);
  qsizetype count() const { return rows_.size(); }
  ToolChipButton *selectButton(qsizetype index) const { return rows_[index].select; }
  kit::SymbolButton *deleteButton(qsizetype index) const { return rows_[index].remove; }

 signals:
  void selectRequested(qsizetype index);
  void deleteRequested(qsizetype index);

 private:
  struct Row {
    QWidget *row;
    ToolChipButton *select;
    kit::SymbolButton *remove;
  };
  QList<Row> rows_;
};

}  // namespace vornel::develop
