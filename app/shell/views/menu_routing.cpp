/*
 * Turns the focus context into the values the menus act on, and runs actions on them. Values are
 * taken as a snapshot by focusedValues and passed on to the other functions, which cope with a
 * missing library or session.
 */
#include "shell/views/menu_routing.h"

#include "library/folder_model.h"
#include "library/store/library_store.h"
#include "session/edit_session.h"
#include "shell/models/focus_context.h"
#include "shell/views/main_window.h"
#include "shell/views/vornel_app.h"

namespace vornel::shell {

FocusedValues focusedValues(VornelApp &app, MainWindow &window) {
  const FocusContext &focus = app.focusContext();
  // Without a library nothing is filled in, not even the window or the session.
  if (!focus.library()) return {};
  return {focus.editSession(), &window, focus.library(), focus.isEditingText()};
}

void withFocusedLibrary(const FocusedValues &focused, const std::function<void(library::LibraryStore &)> &action) {
  if (focused.library) action(*focused.library);
}

void withFocusedSession(const FocusedValues &focused, const std::function<void(session::EditSession &)> &action) {
  if (!focused.session) return;
  // The module changes before the action runs, so the action already finds Develop in front.
  if (focused.library) focused.library->setModule(WorkspaceModule::Develop);
  action(*focused.session);
}

UndoRoute undoRoute(const FocusedValues &focused, bool redo) {
  const QString title = redo ? QStringLiteral("Redo") : QStringLiteral("Undo");
  if (focused.library && focused.library->module() == WorkspaceModule::Library) {
    library::LibraryStore *library = focused.library;
    // The store is held by plain pointer, so this route must run while the store lives. The
    // session's route below holds a QPointer and does nothing once the session is gone.
    return {redo ? library->libraryRedoTitle() : library->libraryUndoTitle(),
            redo ? library->canRedoLibraryBatch() : library->canUndoLibraryBatch(),
            [library, redo] { redo ? library->redoLibraryBatch() : library->undoLibraryBatch(); }};
  }
  session::EditSession *session = focused.session;
  // run stays empty here, so callers check it before calling.
  if (!session) return {title, false, {}};
  const QPointer<session::EditSession> target = session;
  return {title, redo ? session->canRedo() : session->canUndo(), [target, redo] {
            if (!target) return;
            redo ? target->redo() : target->undo();
          }};
}

bool gridDisabled(const FocusedValues &focused) {
  return !focused.library || focused.library->folders().photos().isEmpty() || focused.editingText;
}

}  // namespace vornel::shell
