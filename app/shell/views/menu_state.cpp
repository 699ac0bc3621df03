/*
 * Keeps a list of update functions and runs them in the order they were added.
 */
#include "shell/views/menu_state.h"

#include <QMenu>
#include <QMetaObject>

namespace vornel::shell {

MenuState::MenuState(QObject *parent) : QObject(parent) {}

void MenuState::add(Update update) {
  // Run once before it is stored, so the item starts out right.
  update(false);
  updates_.append(std::move(update));
}

void MenuState::watch(QMenu *menu) {
  connect(menu, &QMenu::aboutToShow, this, [this] { refreshNow(true); });
}

void MenuState::scheduleRefresh() {
  if (scheduled_) return;
  scheduled_ = true;
  QMetaObject::invokeMethod(
      this, [this] { refreshNow(); }, Qt::QueuedConnection);
}

void MenuState::refreshNow(bool opening) {
  // Reset first, so a change made during an update can schedule another refresh.
  scheduled_ = false;
  for (const Update &update : updates_) update(opening);
}

}  // namespace vornel::shell
