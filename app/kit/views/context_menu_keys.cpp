/*
 * Recognises the context menu keys and sends a widget the matching event.
 */
#include "kit/views/context_menu_keys.h"

#include <QCoreApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QWidget>

namespace vornel::kit {

bool isContextMenuKey(const QKeyEvent &event) {
  // The modifiers are compared exactly, so Ctrl+Shift+F10 does not match; a keypad flag would
  // spoil that comparison and is dropped first.
  const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
  return (event.key() == Qt::Key_Menu && modifiers == Qt::NoModifier) ||
         (event.key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier);
}

void requestKeyboardContextMenu(QWidget &widget) {
  const QPoint at = widget.rect().center();
  QContextMenuEvent request(QContextMenuEvent::Keyboard, at, widget.mapToGlobal(at), Qt::NoModifier);
  QCoreApplication::sendEvent(&widget, &request);
}

}  // namespace vornel::kit
