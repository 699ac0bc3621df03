#include "shell/views/workspace_slots.h"

#include "library/store/library_store.h"
#include "shell/views/main_window.h"

namespace vornel::shell {

void fillWorkspaceSlots(MainWindow &window, library::LibraryStore &library) {
  // Each slot is filled here, and nowhere else:
  //   window.setToolbar(…)                                the workspace toolbar
  //   window.setSidebar(WorkspaceModule::Library, …)      the library sidebar
  //   window.setSidebar(WorkspaceModule::Develop, …)      the Develop panel
  //   window.setWorkspaceView(WorkspaceModule::Library, …) the library grid
  //   window.setWorkspaceView(WorkspaceModule::Develop, …) the Develop view
  //   window.setFilmstrip(…)                              the filmstrip
  Q_UNUSED(window);
  Q_UNUSED(library);
}

}  // namespace vornel::shell
