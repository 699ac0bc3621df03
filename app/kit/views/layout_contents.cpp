#include "kit/views/layout_contents.h"

#include <QLayout>
#include <QWidget>

namespace vornel::kit {

void deleteLayoutContents(QLayout &layout) {
  while (QLayoutItem *item = layout.takeAt(0)) {
    delete item->widget();
    delete item->layout();
    delete item;
  }
}

}  // namespace vornel::kit
