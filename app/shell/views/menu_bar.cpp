/*
 * Builds the File, Edit and Help menus and calls the installers of the others. An item is made by
 * menuItem, then tied to a rule and a handler, or given an update function of its own in the
 * application's menu state. Updates and handlers both look up the focused values afresh, so an
 * item acts on what is focused when it is chosen, not when the menu was built. The lists of recent
 * items and presets are refilled when a menu opens, while cheaper state such as titles and
 * enablement follows on each refresh.
 */
#include "shell/views/menu_bar.h"

#include "export/controller/export_controller.h"
#include "export/export_preset.h"
#include "library/folder_model.h"
#include "library/recent_items_store.h"
#include "library/store/library_store.h"
#include "session/edit_session.h"
#include "basics/menu_titles.h"
#include "basics/gui/key_sequence.h"
#include "shell/views/application_menu.h"
#include "shell/views/develop_menu.h"
#include "shell/views/main_window.h"
#include "shell/views/menu_items.h"
#include "shell/views/photo_menu.h"
#include "shell/views/view_menu.h"
#include "shell/views/vornel_app.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMenuBar>

namespace vornel::shell {
namespace {

// Reads the library without a null check, so callers must have tested it first; bindLibraryItem
// does that before it runs a rule.
bool canExport(const FocusedValues &focused) { return focused.library->canPresentExport(); }

// One item per recent URL, then "Clear Menu"; read only as the menu opens,
// since resolving the entries touches the disk.
void fillOpenRecent(QMenu &menu, const QList<QUrl> &urls, VornelApp &app, MainWindow &window) {
  // Clearing also deletes the old entries and with them their connections, so refilling does not
  // pile up handlers. With no URLs the submenu is left empty and disabled, without a lone "Clear
  // Menu".
  menu.clear();
  menu.menuAction()->setEnabled(!urls.isEmpty());
  if (urls.isEmpty()) return;
  const QString home = QDir::homePath();
  for (const QUrl &url : urls) {
    QAction *entry = menu.addAction(url.fileName());
    entry->setToolTip(recentItemHelp(url.toLocalFile(), home));
    entry->setStatusTip(entry->toolTip());
    // The URL is captured by value because the entry outlives the list it was read from; the store
    // is looked up on trigger and nothing opens when none is focused.
    QObject::connect(entry, &QAction::triggered, &app, [&app, &window, url] {
      withFocusedLibrary(focusedValues(app, window),
                         [&url](library::LibraryStore &library) { library.openRecent(url); });
    });
  }
  menu.addSeparator();
  QAction *clear = menu.addAction(QStringLiteral("Clear Menu"));
  QObject::connect(clear, &QAction::triggered, &app, [&app, &window] {
    withFocusedLibrary(focusedValues(app, window),
                       [](library::LibraryStore &library) { library.recentItems().clear(); });
    // Must pass true: with a library focused, the update of this submenu refills it only when
    // opening, so a plain refresh would leave the cleared entries standing.
    app.menuState().refreshNow(true);
  });
}

void fillExportPresets(QMenu &menu, const QList<exporting::ExportPreset> &presets, VornelApp &app, MainWindow &window) {
  menu.clear();
  for (const exporting::ExportPreset &preset : presets) {
    QAction *entry = menu.addAction(preset.name);
    // Only the id is kept. The preset is looked up again on trigger, so one edited since the menu
    // was filled is exported as it is now, and one removed since does nothing.
    QObject::connect(entry, &QAction::triggered, &app, [&app, &window, id = preset.id] {
      const FocusedValues focused = focusedValues(app, window);
      // The library is tested first because canExport dereferences it.
      if (!focused.library || !canExport(focused)) return;
      for (const exporting::ExportPreset &current : focused.library->exportController().presets()) {
        if (current.id == id) focused.library->exportWithPreset(current);
      }
    });
  }
}

void installFileMenu(QMenuBar &bar, VornelApp &app, MainWindow &window) {
  QMenu *file = bar.addMenu(QStringLiteral("File"));
  file->setObjectName(QStringLiteral("menu.file"));
  MenuState &state = app.menuState();
  // Opening this menu refreshes the items of all menus with opening set, which is what fills the
  // two submenus below.
  state.watch(file);
  const ShortcutModifiers command = ShortcutModifier::Command;

  bindLibraryItem(menuItem(file, QStringLiteral("menu.file.openPhoto"), QStringLiteral("Open Photo…"),
                           {keySequence(Qt::Key_O, command)}),
                  app, window, always, [](library::LibraryStore &library) { library.openPhoto(); });
  bindLibraryItem(menuItem(file, QStringLiteral("menu.file.addFolder"), QStringLiteral("Add Folder to Library…"),
                           {keySequence(Qt::Key_O, command | ShortcutModifier::Shift)}),
                  app, window, always, [&window](library::LibraryStore &library) {
                    // The panel is read on trigger, so it may be set after the menu bar is
                    // installed; until then the item does nothing.
                    if (window.addFolderPanel()) library.folders().presentAddRootPanel(*window.addFolderPanel());
                  });
  QMenu *recent = file->addMenu(QStringLiteral("Open Recent"));
  recent->setObjectName(QStringLiteral("menu.file.openRecent"));
  recent->setToolTipsVisible(true);
  // Needed because the update added next runs at once with opening false, and with a library
  // focused it would leave the submenu as it is.
  recent->menuAction()->setEnabled(false);
  state.add([recent, &app, &window](bool opening) {
    const FocusedValues focused = focusedValues(app, window);
    if (!focused.library) {
      // Losing the library empties and disables the submenu on any refresh. Once a library is
      // focused again it stays so until a watched menu opens.
      fillOpenRecent(*recent, {}, app, window);
    } else if (opening) {
      fillOpenRecent(*recent, focused.library->recentItems().items(), app, window);
    }
  });
  file->addSeparator();

  bindLibraryItem(menuItem(file, QStringLiteral("menu.file.export"), QStringLiteral("Export…"),
                           {keySequence(Qt::Key_E, command | ShortcutModifier::Shift)}),
                  app, window, canExport, [](library::LibraryStore &library) { library.presentExport(); });
  QMenu *presets = file->addMenu(QStringLiteral("Export with Preset"));
  presets->setObjectName(QStringLiteral("menu.file.exportWithPreset"));
  // The entries are rebuilt only on opening, but enablement is worked out on each refresh, so the
  // submenu greys out as soon as the selection no longer allows an export.
  state.add([presets, &app, &window](bool opening) {
    const FocusedValues focused = focusedValues(app, window);
    if (!focused.library) {
      fillExportPresets(*presets, {}, app, window);
      presets->menuAction()->setEnabled(false);
      return;
    }
    const QList<exporting::ExportPreset> &saved = focused.library->exportController().presets();
    if (opening) fillExportPresets(*presets, saved, app, window);
    // Two things are needed: at least one saved preset and something to export. With two presets
    // and nothing to export this is true && false, so the submenu is disabled.
    presets->menuAction()->setEnabled(!saved.isEmpty() && canExport(focused));
  });
  // Gives no preset when no library is focused, so the title and the rule below can share it
  // without a check of their own.
  const auto lastPreset = [](const FocusedValues &focused) {
    return focused.library ? focused.library->exportController().lastPreset() : std::nullopt;
  };
  // The title without a preset is only a start: the update added next runs at once and puts in the
  // name when there is a last preset.
  QAction *last = menuItem(file, QStringLiteral("menu.file.exportWithLastPreset"), exportLastPresetTitle(std::nullopt),
                           {keySequence(Qt::Key_E, command | ShortcutModifier::Option)});
  state.add([last, lastPreset, &app, &window](bool) {
    const std::optional<exporting::ExportPreset> preset = lastPreset(focusedValues(app, window));
    last->setText(exportLastPresetTitle(preset ? std::optional(preset->name) : std::nullopt));
  });
  bindLibraryItem(
      last, app, window,
      [lastPreset](const FocusedValues &focused) { return lastPreset(focused) && canExport(focused); },
      [](library::LibraryStore &library) { library.exportWithLastPreset(); });
  bindLibraryItem(menuItem(file, QStringLiteral("menu.file.backUpEdits"), QStringLiteral("Back Up Edits…"), {}), app,
                  window, always, [](library::LibraryStore &library) { library.backUpEdits(); });

  // Whatever the items read; the menus' own opening and the focus are
  // watched by the application.
  library::LibraryStore &library = app.library();
  // These go through scheduleRefresh, so several signals in one turn cost one refresh, and with
  // opening false it does not read the recent items again.
  state.refreshOn(&library, &library::LibraryStore::gridSelectionsChanged);
  state.refreshOn(&library, &library::LibraryStore::moduleChanged);
  state.refreshOn(&library.folders(), &library::FolderModel::photosChanged);
  state.refreshOn(&library.session(), &session::EditSession::photoIdChanged);
  state.refreshOn(&library.exportController(), &exporting::ExportController::changed);
}

void installEditMenu(QMenuBar &bar, VornelApp &app, MainWindow &window) {
  QMenu *edit = bar.addMenu(QStringLiteral("Edit"));
  edit->setObjectName(QStringLiteral("menu.edit"));
  MenuState &state = app.menuState();
  state.watch(edit);
  const ShortcutModifiers command = ShortcutModifier::Command;

  // One table makes both items, which differ only in name, title, shortcut and the redo flag
  // passed to undoRoute.
  const struct {
    QString name, title;
    QKeySequence shortcut;
    bool redo;
  } steps[] = {{QStringLiteral("menu.edit.undo"), QStringLiteral("Undo"), keySequence(Qt::Key_Z, command), false},
               {QStringLiteral("menu.edit.redo"), QStringLiteral("Redo"),
                keySequence(Qt::Key_Z, command | ShortcutModifier::Shift), true}};
  for (const auto &step : steps) {
    QAction *action = menuItem(edit, step.name, step.title, {step.shortcut});
    // Copied out of the table, which is gone by the time the lambdas run.
    const bool redo = step.redo;
    state.add([action, redo, &app, &window](bool) {
      const UndoRoute route = undoRoute(focusedValues(app, window), redo);
      action->setText(route.title);
      action->setEnabled(route.enabled);
    });
    QObject::connect(action, &QAction::triggered, &app, [redo, &app, &window] {
      // The route is asked for again, since the history may have moved on since the last refresh.
      // run is empty when there is no session, and calling an empty std::function throws.
      const UndoRoute route = undoRoute(focusedValues(app, window), redo);
      if (route.enabled && route.run) route.run();
    });
  }
  edit->addSeparator();
  // The rule fails while text is edited, which disables both items and their shortcuts with them.
  const MenuRule grid = [](const FocusedValues &focused) { return !gridDisabled(focused); };
  bindLibraryItem(menuItem(edit, QStringLiteral("menu.edit.selectAll"), QStringLiteral("Select All Photos"),
                           {keySequence(Qt::Key_A, command)}),
                  app, window, grid, [](library::LibraryStore &library) { library.selectAllGrid(); });
  bindLibraryItem(menuItem(edit, QStringLiteral("menu.edit.selectNone"), QStringLiteral("Select None"),
                           {keySequence(Qt::Key_D, command)}),
                  app, window, grid, [](library::LibraryStore &library) { library.deselectAllGrid(); });
}

void installHelpMenu(QMenuBar &bar, VornelApp &app) {
  QMenu *help = bar.addMenu(QStringLiteral("Help"));
  help->setObjectName(QStringLiteral("menu.help"));
  QAction *palette = menuItem(help, QStringLiteral("menu.help.commandPalette"), QStringLiteral("Command Palette…"),
                              {keySequence(Qt::Key_P, ShortcutModifier::Command | ShortcutModifier::Shift)});
  // The Help items carry no rule, so they stay enabled with no library focused.
  QObject::connect(palette, &QAction::triggered, &app,
                   [&app] { app.windows().open(QStringLiteral("command-palette")); });
  QAction *shortcuts =
      menuItem(help, QStringLiteral("menu.help.keyboardShortcuts"), QStringLiteral("Vornel Keyboard Shortcuts"),
               {keySequence(Qt::Key_Slash, ShortcutModifier::Command)});
  QObject::connect(shortcuts, &QAction::triggered, &app, [&app] { app.windows().open(QStringLiteral("shortcuts")); });
}

}  // namespace

void installMenuBar(QMenuBar &bar, VornelApp &app, MainWindow &window) {
  // The order of these calls is the order of the menus in the bar.
  installApplicationMenu(bar, app);
  installFileMenu(bar, app, window);
  installEditMenu(bar, app, window);
  installViewMenu(bar, app, window);
  installPhotoMenu(bar, app, window);
  installDevelopMenu(bar, app, window);
  installHelpMenu(bar, app);
  // The menus open as windows of their own: they take the window's colours
  // rather than the desktop's.
  for (QMenu *menu : bar.findChildren<QMenu *>()) menu->setAttribute(Qt::WA_WindowPropagation);
}

}  // namespace vornel::shell
