/*
 * Maps the application's own modifier flags to Qt's one by one, so any combination of them carries
 * over.
 */
#include "basics/shortcut_key.h"

namespace vornel::shell {

QKeyCombination shortcutKey(Qt::Key key, ShortcutModifiers modifiers) {
  Qt::KeyboardModifiers qt;
  if (modifiers & ShortcutModifier::Command) qt |= Qt::ControlModifier;
  if (modifiers & ShortcutModifier::Option) qt |= Qt::AltModifier;
  // Control cannot map to Qt's ControlModifier, which Command already uses; Command and Control
  // together would collapse into one key.
  if (modifiers & ShortcutModifier::Control) qt |= Qt::MetaModifier;
  if (modifiers & ShortcutModifier::Shift) qt |= Qt::ShiftModifier;
  return QKeyCombination(qt, key);
}

}  // namespace vornel::shell
