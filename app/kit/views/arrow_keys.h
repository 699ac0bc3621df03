#pragma once

class QEvent;

namespace vornel::kit {

// Whether `event` is the shortcut check of a bare or modified arrow key. A
// focused control that moves something with the arrows accepts it, so the
// arrows reach the control and not the menus' photo navigation.
bool isArrowShortcutOverride(const QEvent *event);

}  // namespace vornel::kit
