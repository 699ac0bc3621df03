/*
 * Ties an overlay's geometry to its parent's through an event filter, set up once by
 * coverParent().
 */
#include "kit/views/overlay_host.h"

#include <QEvent>
#include <QWidget>

namespace vornel::kit {

namespace {

class ParentTracker : public QObject {
 public:
  explicit ParentTracker(QWidget *overlay) : QObject(overlay), overlay_(overlay) {
    overlay->parentWidget()->installEventFilter(this);
    overlay->setGeometry(overlay->parentWidget()->rect());
    overlay->raise();
  }

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (watched == overlay_->parentWidget() && event->type() == QEvent::Resize) {
      overlay_->setGeometry(overlay_->parentWidget()->rect());
    }
    // The event is only observed; the parent still handles its own resize.
    return false;
  }

 private:
  QWidget *overlay_;
};

}  // namespace

void coverParent(QWidget *overlay) {
  // The tracker is the overlay's child and is deleted with it.
  if (overlay->parentWidget()) new ParentTracker(overlay);
}

}  // namespace vornel::kit
