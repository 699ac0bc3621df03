#pragma once

#include <QFlags>
#include <Qt>

namespace vornel::shell {

// The modifiers shortcuts are written with. Command means Ctrl, Option Alt
// and Control Meta on this desktop.
enum class ShortcutModifier { Command = 0x1, Option = 0x2, Control = 0x4, Shift = 0x8 };
Q_DECLARE_FLAGS(ShortcutModifiers, ShortcutModifier)
Q_DECLARE_OPERATORS_FOR_FLAGS(ShortcutModifiers)

// The key combination a shortcut is pressed with here.
QKeyCombination shortcutKey(Qt::Key key, ShortcutModifiers modifiers = {});

}  // namespace vornel::shell
