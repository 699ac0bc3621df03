/*
 * Builds Qt key sequences and their display text through overloads that chain, so modifiers are
 * translated in shortcutKey alone and every label comes from the one toString call.
 */
#include "basics/gui/key_sequence.h"

namespace vornel::shell {

QKeySequence keySequence(Qt::Key key, ShortcutModifiers modifiers) { return keySequence(shortcutKey(key, modifiers)); }

QKeySequence keySequence(QKeyCombination combination) { return QKeySequence(combination); }

// NativeText follows the platform's spelling, so the result is for display rather than for
// storing.
QString shortcutLabel(const QKeySequence &sequence) { return sequence.toString(QKeySequence::NativeText); }

QString shortcutLabel(QKeyCombination combination) { return shortcutLabel(keySequence(combination)); }

}  // namespace vornel::shell
