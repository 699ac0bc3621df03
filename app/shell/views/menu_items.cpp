/*
 * Ties menu actions to rules over the focused values. Each bind function wraps its rule in
 * allowedBy and uses the result twice: in an update that enables the action, and in the trigger
 * handler, which evaluates it again before it acts. The rules at the end are plain functions to be
 * passed in or combined.
 */
#include "shell/views/menu_items.h"

#include "library/store/library_store.h"
#include "session/edit_session.h"
#include "basics/app_command.h"
#include "shell/views/vornel_app.h"

#include <QAction>
#include <QMenu>

namespace vornel::shell {

namespace {

// The focused values while `rule` holds, else none.
std::function<FocusedValues()> allowedBy(VornelApp &app, MainWindow &window, MenuRule rule) {
  // Evaluated anew on each call. A failed rule gives wholly empty values, so callers need to test
  // just one pointer.
  return [&app, &window, rule = std::move(rule)] {
    const FocusedValues focused = focusedValues(app, window);
    return rule(focused) ? focused : FocusedValues{};
  };
}

}  // namespace

QAction *menuItem(QMenu *menu, const QString &name, const QString &title, const QList<QKeySequence> &shortcuts) {
  QAction *action = menu->addAction(title);
  action->setObjectName(name);
  action->setShortcuts(shortcuts);
  action->setShortcutContext(Qt::WindowShortcut);
  return action;
}

void bindLibraryItem(QAction *action, VornelApp &app, MainWindow &window, MenuRule rule,
                     std::function<void(library::LibraryStore &)> run) {
  // The library is tested before the rule runs, so a rule passed here may dereference it.
  const auto allowed = allowedBy(
      app, window, [rule = std::move(rule)](const FocusedValues &focused) { return focused.library && rule(focused); });
  app.menuState().add([action, allowed](bool) { action->setEnabled(allowed().library != nullptr); });
  QObject::connect(action, &QAction::triggered, &app, [&app, allowed, run = std::move(run)] {
    // Enablement may lag behind by a queued refresh, so the rule is asked again; if it fails now,
    // run is not called.
    withFocusedLibrary(allowed(), run);
    app.menuState().scheduleRefresh();
  });
}

void bindSessionItem(QAction *action, VornelApp &app, MainWindow &window, MenuRule rule,
                     std::function<void(session::EditSession &)> run) {
  // Here the session is the one tested first; the library may still be null when the rule runs.
  const auto allowed = allowedBy(
      app, window, [rule = std::move(rule)](const FocusedValues &focused) { return focused.session && rule(focused); });
  app.menuState().add([action, allowed](bool) { action->setEnabled(allowed().session != nullptr); });
  QObject::connect(action, &QAction::triggered, &app, [&app, allowed, run = std::move(run)] {
    withFocusedSession(allowed(), run);
    app.menuState().scheduleRefresh();
  });
}

void bindCheckMark(QAction *action, VornelApp &app, MainWindow &window, MenuRule value) {
  action->setCheckable(true);
  // The value is read even with nothing focused, so it must cope with a null library and session.
  // A triggered checkable action flips its own mark, and the next refresh sets it by the value
  // again.
  app.menuState().add([action, &app, &window, value = std::move(value)](bool) {
    action->setChecked(value(focusedValues(app, window)));
  });
}

bool always(const FocusedValues &) { return true; }

bool libraryFocused(const FocusedValues &focused) { return focused.library != nullptr; }

bool notTyping(const FocusedValues &focused) { return !focused.editingText; }

bool photoOpen(const FocusedValues &focused) { return focused.session && focused.session->photoId().has_value(); }

bool developShown(const FocusedValues &focused) {
  return focused.library && focused.library->module() == WorkspaceModule::Develop;
}

bool developArrowDisabled(const FocusedValues &focused) {
  return !(photoOpen(focused) && notTyping(focused) && developShown(focused));
}

bool menuDisabled(const AppCommand &command, const FocusedValues &focused) {
  // Without a session the command is asked with no photo id and decides for itself.
  return !command.isEnabled(focused.session ? focused.session->photoId() : std::nullopt) || focused.editingText;
}

bool cullDisabled(const FocusedValues &focused) {
  return !focused.library || !focused.library->contextPhotoPath() || focused.editingText;
}

}  // namespace vornel::shell
