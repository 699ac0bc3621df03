#include "shell/views/workspace_slots.h"

#include "library/store/library_store.h"
#include "library/views/library_grid_view.h"
#include "shell/views/main_window.h"

namespace vornel::shell {

void fillWorkspaceSlots(MainWindow &window, library::LibraryStore &library) {
  // Each slot is filled here, and nowhere else; still empty: the workspace
  // toolbar (setToolbar), the library sidebar and the Develop panel
  // (setSidebar), the Develop view (setWorkspaceView) and the filmstrip
  // (setFilmstrip).
  window.setWorkspaceView(WorkspaceModule::Library, new library::LibraryGridView(library));
}

}  // namespace vornel::shell
