#pragma once

class QKeyEvent;
class QWidget;

namespace vornel::kit {

// The keys that open the focused control's context menu on this desktop:
// Menu, and Shift+F10. The window system turns only the first into a context
// menu request, and not on every platform; a control with a menu answers both.
bool isContextMenuKey(const QKeyEvent &event);

// Asks `widget` for its context menu as the keyboard does: a context menu
// event of the keyboard's reason at the widget's middle, where the window
// system puts its own.
void requestKeyboardContextMenu(QWidget &widget);

}  // namespace vornel::kit
