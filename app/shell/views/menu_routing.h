#pragma once

#include <QPointer>
#include <QString>

#include <functional>

namespace vornel::library {
class LibraryStore;
}

namespace vornel::session {
class EditSession;
}

namespace vornel::shell {

class MainWindow;
class VornelApp;

// What the menus act on: what the focus context holds (the main window's
// store and edit session while it is the active window, or while the palette
// opened over it runs), with that window; nothing while another window is.
struct FocusedValues {
  QPointer<session::EditSession> session;
  MainWindow *window = nullptr;
  // Its module is the workspace's.
  library::LibraryStore *library = nullptr;
  bool editingText = false;
};
FocusedValues focusedValues(VornelApp &app, MainWindow &window);

// Runs the action on the focused library store; nothing without one.
void withFocusedLibrary(const FocusedValues &focused, const std::function<void(library::LibraryStore &)> &action);

// Runs the action on the focused edit session, after bringing Develop to
// the front; nothing without a session.
void withFocusedSession(const FocusedValues &focused, const std::function<void(session::EditSession &)> &action);

// Undo or Redo as the menu offers it: in the Library module the library's
// batch history, titled after its step; otherwise the edit session's
// history, without changing the module.
struct UndoRoute {
  QString title;
  bool enabled = false;
  std::function<void()> run;
};
UndoRoute undoRoute(const FocusedValues &focused, bool redo);

// Select All Photos and Select None stand aside while text is edited, and
// have nothing to act on while no library store is focused or its folders
// hold no photos.
bool gridDisabled(const FocusedValues &focused);

}  // namespace vornel::shell
