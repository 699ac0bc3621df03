/*
 * Keeps layout items in one list and owns them until takeAt() hands one back to the caller.
 */
#include "kit/views/item_list_layout.h"

namespace vornel::kit {

ItemListLayout::ItemListLayout(QWidget *parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }

ItemListLayout::~ItemListLayout() {
  while (!items_.isEmpty()) delete items_.takeFirst();
}

void ItemListLayout::addItem(QLayoutItem *item) { items_.append(item); }

QLayoutItem *ItemListLayout::itemAt(int index) const {
  return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

// An index out of range answers null, which ends loops that keep taking item 0.
QLayoutItem *ItemListLayout::takeAt(int index) {
  return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

}  // namespace vornel::kit
