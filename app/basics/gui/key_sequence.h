#pragma once

#include "basics/shortcut_key.h"

#include <QKeySequence>
#include <QString>

namespace vornel::shell {

QKeySequence keySequence(Qt::Key key, ShortcutModifiers modifiers = {});
QKeySequence keySequence(QKeyCombination combination);
// How a shortcut is written in menus, help texts and lists: "Ctrl+Alt+P",
// "Meta+Ctrl+S", "E"; empty for no shortcut.
QString shortcutLabel(const QKeySequence &sequence);
QString shortcutLabel(QKeyCombination combination);

}  // namespace vornel::shell
