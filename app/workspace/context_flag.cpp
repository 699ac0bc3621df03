/*
 * Writes a cull flag to the selected photos or the context photo, then advances the grid selection
 * if the store asks for it.
 */
#include "workspace/context_flag.h"

#include "library/store/library_store.h"

namespace vornel::workspace {

void setFlagForContext(library::LibraryStore &store, library::CullFlag flag) {
  QSet<QString> targets;
  // A single selected photo does not count here: the context photo is used instead.
  if (store.gridSelections().size() >= 2)
    targets = store.gridSelections();
  else if (const auto path = store.contextPhotoPath())
    targets.insert(*path);
  if (targets.isEmpty()) return;
  library::CullStore &culls = store.cullStore();
  for (const QString &id : std::as_const(targets)) {
    // The whole state is read and written back so that its other fields survive.
    library::PhotoCullState state = culls.state(id);
    state.flag = flag;
    culls.set(state, id);
  }
  if (store.autoAdvance()) store.advanceGridSelection();
}

}  // namespace vornel::workspace
