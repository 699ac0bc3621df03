/*
 * Tells an arrow key's ShortcutOverride from other events, checking the event type first because
 * only then is the cast to QKeyEvent valid.
 */
#include "kit/views/arrow_keys.h"

#include <QKeyEvent>

namespace vornel::kit {

bool isArrowShortcutOverride(const QEvent *event) {
  if (event->type() != QEvent::ShortcutOverride) return false;
  switch (static_cast<const QKeyEvent *>(event)->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right: return true;
    default: return false;
  }
}

}  // namespace vornel::kit
