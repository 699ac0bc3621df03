#include "shell/views/menu_bar.h"

#include "session/edit_session.h"
#include "shell/core/menu_titles.h"
#include "shell/gui/key_sequence.h"
#include "shell/views/application_menu.h"
#include "shell/views/main_window.h"
#include "shell/views/menu_routing.h"
#include "shell/views/vornel_app.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace vornel::shell {
namespace {

QAction *item(QMenu *menu, const QString &name, const QString &title, QKeySequence shortcut = {}) {
  QAction *action = menu->addAction(title);
  action->setObjectName(name);
  action->setShortcut(shortcut);
  action->setShortcutContext(Qt::WindowShortcut);
  return action;
}

// Items that act on the focused library store. None is focused before the
// library store exists, so they stand disabled and their submenus empty.
void installFileMenu(QMenuBar &bar) {
  QMenu *file = bar.addMenu(QStringLiteral("File"));
  file->setObjectName(QStringLiteral("menu.file"));
  const ShortcutModifiers command = ShortcutModifier::Command;
  const QList<QAction *> items{
      item(file, QStringLiteral("menu.file.openPhoto"), QStringLiteral("Open Photo…"), keySequence(Qt::Key_O, command)),
      item(file, QStringLiteral("menu.file.addFolder"), QStringLiteral("Add Folder to Library…"),
           keySequence(Qt::Key_O, command | ShortcutModifier::Shift)),
  };
  QMenu *recent = file->addMenu(QStringLiteral("Open Recent"));
  recent->setObjectName(QStringLiteral("menu.file.openRecent"));
  file->addSeparator();
  QAction *exportItem = item(file, QStringLiteral("menu.file.export"), QStringLiteral("Export…"),
                             keySequence(Qt::Key_E, command | ShortcutModifier::Shift));
  QMenu *presets = file->addMenu(QStringLiteral("Export with Preset"));
  presets->setObjectName(QStringLiteral("menu.file.exportWithPreset"));
  QAction *lastPreset = item(file, QStringLiteral("menu.file.exportWithLastPreset"), exportLastPresetTitle(std::nullopt),
                             keySequence(Qt::Key_E, command | ShortcutModifier::Option));
  for (QAction *action : items + QList<QAction *>{recent->menuAction(), exportItem, presets->menuAction(), lastPreset}) {
    action->setEnabled(false);
  }
}

void installEditMenu(QMenuBar &bar, VornelApp &app, MainWindow &window) {
  QMenu *edit = bar.addMenu(QStringLiteral("Edit"));
  edit->setObjectName(QStringLiteral("menu.edit"));
  MenuState &state = app.menuState();
  state.watch(edit);
  const ShortcutModifiers command = ShortcutModifier::Command;

  const struct {
    QString name, title;
    QKeySequence shortcut;
    bool redo;
  } steps[] = {{QStringLiteral("menu.edit.undo"), QStringLiteral("Undo"), keySequence(Qt::Key_Z, command), false},
               {QStringLiteral("menu.edit.redo"), QStringLiteral("Redo"),
                keySequence(Qt::Key_Z, command | ShortcutModifier::Shift), true}};
  for (const auto &step : steps) {
    QAction *action = item(edit, step.name, step.title, step.shortcut);
    const bool redo = step.redo;
    state.add([action, redo, &app, &window](bool) {
      const UndoRoute route = undoRoute(focusedValues(app, window), redo);
      action->setText(route.title);
      action->setEnabled(route.enabled);
    });
    QObject::connect(action, &QAction::triggered, &app, [redo, &app, &window] {
      const UndoRoute route = undoRoute(focusedValues(app, window), redo);
      if (route.enabled && route.run) route.run();
    });
  }
  edit->addSeparator();
  // Both act on the focused library's grid: disabled while gridDisabled.
  for (QAction *action : {item(edit, QStringLiteral("menu.edit.selectAll"), QStringLiteral("Select All Photos"),
                               keySequence(Qt::Key_A, command)),
                          item(edit, QStringLiteral("menu.edit.selectNone"), QStringLiteral("Select None"),
                               keySequence(Qt::Key_D, command))}) {
    state.add([action, &app, &window](bool) { action->setEnabled(!gridDisabled(focusedValues(app, window))); });
  }
}

void installHelpMenu(QMenuBar &bar, VornelApp &app) {
  QMenu *help = bar.addMenu(QStringLiteral("Help"));
  help->setObjectName(QStringLiteral("menu.help"));
  QAction *palette = item(help, QStringLiteral("menu.help.commandPalette"), QStringLiteral("Command Palette…"),
                          keySequence(Qt::Key_P, ShortcutModifier::Command | ShortcutModifier::Shift));
  QObject::connect(palette, &QAction::triggered, &app, [&app] { app.windows().open(QStringLiteral("command-palette")); });
  QAction *shortcuts = item(help, QStringLiteral("menu.help.keyboardShortcuts"), QStringLiteral("Vornel Keyboard Shortcuts"),
                            keySequence(Qt::Key_Slash, ShortcutModifier::Command));
  QObject::connect(shortcuts, &QAction::triggered, &app, [&app] { app.windows().open(QStringLiteral("shortcuts")); });
}

}  // namespace

void installMenuBar(QMenuBar &bar, VornelApp &app, MainWindow &window) {
  installApplicationMenu(bar, app);
  installFileMenu(bar);
  installEditMenu(bar, app, window);
  installHelpMenu(bar, app);
}

}  // namespace vornel::shell
