#pragma once

namespace vornel::library {
class LibraryStore;
}

namespace vornel::shell {

class MainWindow;

// Puts the workspace's views into the main window's slots: the toolbar,
// each module's sidebar and detail view, and the filmstrip. A slot whose
// view does not exist yet stays empty.
void fillWorkspaceSlots(MainWindow &window, library::LibraryStore &library);

}  // namespace vornel::shell
