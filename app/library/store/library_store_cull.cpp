#include "library/store/library_store.h"

#include <QFileInfo>

#include <algorithm>

namespace vornel::library {

void LibraryStore::setCullForContext(std::optional<int> rating, std::optional<CullFlag> flag) {
  const auto setOne = [&](const QString &path) {
    PhotoCullState state = cullStore_.state(path);
    if (rating) state.rating = std::clamp(*rating, 0, PhotoCullState::maxRating);
    if (flag) state.flag = *flag;
    cullStore_.set(state, path);
  };
  if (gridSelections_.size() > 1) {
    for (const QString &path : std::as_const(gridSelections_)) setOne(path);
    if (autoAdvance_ && module_ == shell::WorkspaceModule::Library) advanceGridSelection();
    return;
  }
  const std::optional<QString> path = contextPhotoPath();
  if (!path) return;
  setOne(*path);
  if (!autoAdvance_) return;
  if (module_ == shell::WorkspaceModule::Develop) {
    openAdjacent(1);
  } else {
    advanceGridSelection();
  }
}

void LibraryStore::revealContextInFinder() {
  const std::optional<QString> path = contextPhotoPath();
  if (!path) return;
  if (!QFileInfo::exists(*path)) {
    setStatus(QStringLiteral("Couldn’t find ") + QFileInfo(*path).fileName(), kit::ToastKind::Failure);
    return;
  }
  revealFile(*path);
}

}  // namespace vornel::library
