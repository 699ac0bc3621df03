#include "shell/views/quit_key.h"

#include <QKeyEvent>

namespace vornel::shell {

QuitKey::QuitKey(QKeySequence keys, std::function<void()> quit, QObject *parent)
    : QObject(parent), keys_(std::move(keys)), quit_(std::move(quit)) {}

bool QuitKey::eventFilter(QObject *, QEvent *event) {
  if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) return false;
  const auto *key = static_cast<QKeyEvent *>(event);
  if (QKeySequence(key->keyCombination()) != keys_) return false;
  // Claiming the override keeps every shortcut of the window from firing;
  // the press that follows quits, once however many objects it would reach.
  event->accept();
  if (event->type() == QEvent::KeyPress && !key->isAutoRepeat()) quit_();
  return true;
}

}  // namespace vornel::shell
