#include "library/store/library_store.h"

#include "library/cull_state_reading.h"
#include "library/store/library_store_private.h"
#include "library/store/marks_not_saved.h"
#include "session/edit_session.h"

#include <algorithm>

namespace vornel::library {

void LibraryStore::setCull(const QString &path, std::optional<int> rating, std::optional<CullFlag> flag) {
  applyCull({path}, rating, flag);
}

void LibraryStore::setCullForContext(std::optional<int> rating, std::optional<CullFlag> flag) {
  const bool inLibrary = d_->module == shell::WorkspaceModule::Library;
  if (d_->grid.selection().size() >= 2) {
    applyCull(d_->grid.selection(), rating, flag);
    if (d_->autoAdvance && inLibrary) advanceGridSelection();
    return;
  }
  const std::optional<QString> target = contextPhotoPath();
  if (!target) return;
  applyCull({*target}, rating, flag);
  if (!d_->autoAdvance) return;
  if (inLibrary)
    advanceGridSelection();
  else if (d_->module == shell::WorkspaceModule::Develop)
    openAdjacent(+1);
}

void LibraryStore::setCull(const QSet<QString> &paths, std::optional<int> rating, std::optional<CullFlag> flag) {
  if (paths.isEmpty()) return;
  applyCull(paths, rating, flag);
  if (!d_->autoAdvance) return;
  if (d_->module == shell::WorkspaceModule::Library) {
    advanceGridSelection();
  } else if (d_->module == shell::WorkspaceModule::Develop && paths.size() == 1 &&
             d_->session->displayPhotoPath() == *paths.cbegin()) {
    openAdjacent(+1);
  }
}

void LibraryStore::applyCull(const QSet<QString> &paths, std::optional<int> rating, std::optional<CullFlag> flag) {
  const CullChange change(rating, flag);
  QHash<QString, PhotoCullState> states;
  states.reserve(paths.size());
  for (const QString &path : paths) {
    const PhotoCullState marked = change.appliedTo(d_->cullStore.state(path));
    states.insert(path, marked);
    // The file's other names hold what it holds: they show the mark at
    // once, and a mark given through them builds on it.
    for (const QString &name : otherNamesOfMarksFile(path))
      if (!paths.contains(name)) states.insert(name, marked);
  }
  d_->cullStore.setEach(states);

  // One pass over the list finds each path's first photo; a photo it does
  // not hold (opened from another folder) keeps its marks the same way, in
  // its file or the sidecar beside it.
  QList<CullWriter::Mark> marks;
  marks.reserve(paths.size());
  QSet<QString> unlisted = paths;
  for (const LibraryPhoto &photo : d_->folders->photos()) {
    if (!unlisted.remove(photo.id)) continue;
    marks.append({change, photo});
    if (unlisted.isEmpty()) break;
  }
  for (const QString &path : std::as_const(unlisted)) marks.append({change, LibraryPhoto::ofFile(path)});
  d_->cullWriter.enqueue(marks);
}

void LibraryStore::cullWritten(const LibraryPhoto &photo, const bridge::MarkWrite &outcome, bool newest) {
  const bool asked = d_->fileActions.takeMetadataSave(photo.id);
  if (outcome.stored()) {
    const QStringList otherNames = forgetCachedCullState(photo.id);
    // The marks went into the photo file itself, which changed its content
    // fingerprint: without a fresh one a later move would lose its edits.
    if (!photo.isRaw) d_->recipeStore.refreshFingerprint(photo.id);
    if (asked) setStatus(QStringLiteral("Saved metadata → ") + photo.filename, kit::ToastKind::Success);
    // The file's other names hold these marks too, and those that may be its
    // (where the file system numbers names apart) are read for what they
    // hold; and this one may not: a mark given later through another name
    // takes the place of its own.
    if (!otherNames.isEmpty()) showStoredCullOfEveryName(photo, otherNames);
    return;
  }
  // The marks on show go back to what the file holds, on each of its names.
  if (newest) showStoredCullOfEveryName(photo, otherNamesOfMarksFile(photo.id));
}

void LibraryStore::cullBatchWritten(const QList<FailedMark> &failed, int writes) {
  if (failed.isEmpty()) return;
  // Every refusal is told, each time: the marks on screen have gone back to
  // what the file holds, and without a word that looks like a lost key press.
  setStatus(marksNotSavedMessage(failed, writes), kit::ToastKind::Failure);
}

std::optional<LibraryPhoto> LibraryStore::unlistedOpenPhoto(const QList<LibraryPhoto> &listed) const {
  const std::optional<QString> open = d_->session->photoPath();
  if (!open) return std::nullopt;
  const auto isOpen = [&](const LibraryPhoto &photo) { return photo.id == *open; };
  if (std::any_of(listed.cbegin(), listed.cend(), isOpen)) return std::nullopt;
  return LibraryPhoto::ofFile(*open);
}

void LibraryStore::loadCullStates(QList<LibraryPhoto> photos) {
  if (const std::optional<LibraryPhoto> open = unlistedOpenPhoto(photos)) photos.append(*open);
  // A mark given before this listing whose write has not ended is newer
  // than what its file holds: a later mark builds on it, not on the file.
  d_->cullStore.load(photos, namesOfUnwrittenMarks());
}

void LibraryStore::showStoredCull(const LibraryPhoto &photo) {
  // A mark still on its way to the file, or given while it is read, is newer
  // than what the file holds: a later mark builds on it, as on a listing's.
  d_->cullStore.reload(photo, namesOfUnwrittenMarks());
}

QSet<QString> LibraryStore::namesOfUnwrittenMarks() const {
  QSet<QString> names = d_->cullWriter.unwritten();
  for (const QString &id : d_->cullWriter.unwritten())
    for (const QString &name : otherNamesOfMarksFile(id)) names.insert(name);
  return names;
}

void LibraryStore::showStoredCullOfEveryName(const LibraryPhoto &photo, const QStringList &otherNames) {
  showStoredCull(photo);
  if (otherNames.isEmpty()) return;
  QSet<QString> unshown(otherNames.cbegin(), otherNames.cend());
  for (const LibraryPhoto &listed : d_->folders->photos())
    if (unshown.remove(listed.id)) showStoredCull(listed);
  if (const std::optional<QString> open = d_->session->photoPath(); open && unshown.contains(*open))
    showStoredCull(LibraryPhoto::ofFile(*open));
}

}  // namespace vornel::library
