#pragma once

#include <QLayout>
#include <QList>

namespace vornel::kit {

// A layout that owns its items in the order they were added, with no
// margins; the layouts built on it differ only in where they place them.
class ItemListLayout : public QLayout {
  Q_OBJECT

 public:
  explicit ItemListLayout(QWidget *parent = nullptr);
  ~ItemListLayout() override;

  void addItem(QLayoutItem *item) override;
  QLayoutItem *itemAt(int index) const override;
  QLayoutItem *takeAt(int index) override;
  int count() const override { return int(items_.size()); }

 protected:
  const QList<QLayoutItem *> &items() const { return items_; }

 private:
  QList<QLayoutItem *> items_;
};

}  // namespace vornel::kit
