#include "library/store/library_store.h"

#include "kit/future_result.h"
#include "library/cull_state_reading.h"
#include "session/edit_session.h"

#include <QtConcurrent/QtConcurrentRun>

namespace vornel::library {

using kit::onResult;

void LibraryStore::setCull(const QString &path, std::optional<int> rating, std::optional<CullFlag> flag) {
  applyCull({path}, rating, flag);
}

void LibraryStore::setCullForContext(std::optional<int> rating, std::optional<CullFlag> flag) {
  const bool inLibrary = module_ == shell::WorkspaceModule::Library;
  if (gridSelections_.size() >= 2) {
    applyCull(gridSelections_, rating, flag);
    if (autoAdvance_ && inLibrary) advanceGridSelection();
    return;
  }
  const std::optional<QString> target = contextPhotoPath();
  if (!target) return;
  applyCull({*target}, rating, flag);
  if (!autoAdvance_) return;
  if (inLibrary)
    advanceGridSelection();
  else if (module_ == shell::WorkspaceModule::Develop)
    openAdjacent(+1);
}

void LibraryStore::setCull(const QSet<QString> &paths, std::optional<int> rating, std::optional<CullFlag> flag) {
  if (paths.isEmpty()) return;
  applyCull(paths, rating, flag);
  if (!autoAdvance_) return;
  if (module_ == shell::WorkspaceModule::Library) {
    advanceGridSelection();
  } else if (module_ == shell::WorkspaceModule::Develop && paths.size() == 1 &&
             session_->photoPath() == *paths.cbegin()) {
    openAdjacent(+1);
  }
}

void LibraryStore::applyCull(const QSet<QString> &paths, std::optional<int> rating, std::optional<CullFlag> flag) {
  QHash<QString, PhotoCullState> states;
  states.reserve(paths.size());
  for (const QString &path : paths) {
    const PhotoCullState current = cullStore_.state(path);
    states.insert(path, PhotoCullState(rating.value_or(current.rating), flag.value_or(current.flag)));
  }
  cullStore_.setEach(states);

  // Only photos the library lists are written; one pass over the list
  // finds each path's first photo.
  QSet<QString> unwritten = paths;
  for (const LibraryPhoto &photo : folders_->photos()) {
    if (!unwritten.remove(photo.id)) continue;
    cullWriter_.enqueue(states.value(photo.id), photo);
    if (unwritten.isEmpty()) break;
  }
}

void LibraryStore::cullWritten(const LibraryPhoto &photo, bool stored, bool newest) {
  const bool asked = metadataSaves_.remove(photo.id);
  if (stored) {
    cullWriteFailures_.remove(photo.id);
    forgetCachedCullState(photo.id);
    // The marks went into the photo file itself, which changed its content
    // fingerprint: without a fresh one a later move would lose its edits.
    if (!photo.isRaw) recipeStore_.refreshFingerprint(photo.id);
    if (asked) setStatus(QStringLiteral("Saved metadata → ") + photo.filename, kit::ToastKind::Success);
    return;
  }
  if (newest) showStoredCull(photo);
  if (!asked && cullWriteFailures_.contains(photo.id)) return;
  cullWriteFailures_.insert(photo.id);
  setStatus(QStringLiteral("Couldn’t save metadata for ") + photo.filename +
                QStringLiteral(" — check Vornel has access to its folder"),
            kit::ToastKind::Failure);
}

void LibraryStore::showStoredCull(const LibraryPhoto &photo) {
  const PhotoCullState shown = cullStore_.state(photo.id);
  onResult(this, QtConcurrent::run(&readCullStateCached, photo), [this, id = photo.id, shown](PhotoCullState stored) {
    // A mark the user gave meanwhile has a write of its own on the way.
    if (cullStore_.state(id) == shown) cullStore_.set(stored, id);
  });
}

}  // namespace vornel::library
