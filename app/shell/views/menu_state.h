#pragma once

#include <QList>
#include <QObject>

#include <functional>

class QAction;
class QMenu;

namespace vornel::shell {

// Keeps every menu action's title, check mark and enablement current: each
// action has an update function over the models it reads. A change asks for
// a refresh, which runs once on the next turn of the event loop however many
// changes came; a menu about to open is refreshed at once, with the values
// that are only worth reading then (file access, library walks).
class MenuState : public QObject {
  Q_OBJECT

 public:
  explicit MenuState(QObject *parent = nullptr);

  // `update` gets whether the menu is about to open (deferred values too).
  using Update = std::function<void(bool opening)>;
  void add(Update update);
  // Refreshes when the menu is about to open.
  void watch(QMenu *menu);
  // Refreshes on every emission of the signal.
  template <typename Sender, typename Signal>
  void refreshOn(Sender *sender, Signal signal) {
    connect(sender, signal, this, &MenuState::scheduleRefresh);
  }

  void scheduleRefresh();
  void refreshNow(bool opening = false);

 private:
  QList<Update> updates_;
  bool scheduled_ = false;
};

}  // namespace vornel::shell
