#pragma once

#include "shell/models/palette_command.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QMenuBar;

namespace vornel::shell {

class FocusContext;

// The command palette: a frameless window listing every command of the
// main window's menus that the typed words match. Shown, it brings the
// menus' state up to date, takes a fresh list and keeps the focused values
// for its run; Return or a click runs a command after the palette closed,
// Escape closes it. A disabled command is listed dimmed and runs nothing.
class CommandPalette : public QWidget {
  Q_OBJECT

 public:
  using MenuBarSource = std::function<QMenuBar *()>;
  CommandPalette(MenuBarSource menuBar, std::function<void()> refreshMenus, FocusContext &focus,
                 QWidget *parent = nullptr);

  // Every command of the bar's menus but the application menu's, the
  // palette's own item and "Services", depth first in menu order.
  static QList<PaletteCommand> snapshot(const QMenuBar *bar);

  const QList<PaletteCommand> &results() const { return results_; }
  // Closes the palette and runs the command on a later turn of the event
  // loop; a disabled command does nothing and the palette stays.
  void perform(const PaletteCommand &command);

 protected:
  void showEvent(QShowEvent *event) override;
  void hideEvent(QHideEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

 private:
  void showResults();
  void performCurrent();

  MenuBarSource menuBar_;
  std::function<void()> refreshMenus_;
  FocusContext &focus_;
  std::shared_ptr<const void> keptFocus_;
  QLineEdit *search_;
  QListWidget *list_;
  QWidget *empty_;
  QList<PaletteCommand> commands_;
  QList<PaletteCommand> results_;
};

}  // namespace vornel::shell
