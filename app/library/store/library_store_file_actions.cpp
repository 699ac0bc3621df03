// Trash, reveal, backup, metadata and drops, held by FileActions; without a
// path the commands act on the context photo.

#include "library/store/library_store.h"

#include "library/store/library_store_private.h"

namespace vornel::library {

void LibraryStore::promptSaveCurrentAsPreset() { d_->fileActions.promptSaveCurrentAsPreset(); }
// The overload without a path, further down, ends up here, so a change reaches both.
void LibraryStore::revealInFinder(const QString &path) { d_->fileActions.revealInFinder(path); }
void LibraryStore::revealEditsInFinder(const QString &path) { d_->fileActions.revealEditsInFinder(path); }
void LibraryStore::backUpEdits() { d_->fileActions.backUpEdits(); }
// The success message comes later, from cullWritten(), once the marks are stored and
// takeMetadataSave() says this photo's save was asked for.
void LibraryStore::saveMetadataToFile(const QString &path) { d_->fileActions.saveMetadataToFile(path); }
void LibraryStore::readMetadataFromFile(const QString &path) { d_->fileActions.readMetadataFromFile(path); }
bool LibraryStore::canDeleteContext() const { return d_->fileActions.canDeleteContext(); }
qsizetype LibraryStore::rejectedPhotoCount() const { return d_->fileActions.rejectedPhotoCount(); }
// Which photos are meant is decided inside FileActions, not through contextPhotoPath() as in the
// commands below.
void LibraryStore::deleteContextPhotos() { d_->fileActions.deleteContextPhotos(); }
void LibraryStore::deletePhotos(const QSet<QString> &paths) { d_->fileActions.deletePhotos(paths); }
void LibraryStore::deleteRejectedPhotos() { d_->fileActions.deleteRejectedPhotos(); }
bool LibraryStore::handleDrop(const QList<QUrl> &urls) { return d_->fileActions.handleDrop(urls); }

// The context photo is looked up at the moment of the call; without one, nothing happens and no
// message is shown. The three commands below follow the same pattern.
void LibraryStore::revealContextInFinder() {
  if (const std::optional<QString> path = contextPhotoPath()) revealInFinder(*path);
}

void LibraryStore::revealEditsInFinder() {
  if (const std::optional<QString> path = contextPhotoPath()) revealEditsInFinder(*path);
}

void LibraryStore::saveMetadataToFile() {
  if (const std::optional<QString> path = contextPhotoPath()) saveMetadataToFile(*path);
}

// The path is resolved once and passed on, so the read stays with that photo even if the context
// changes afterwards.
void LibraryStore::readMetadataFromFile() {
  if (const std::optional<QString> path = contextPhotoPath()) readMetadataFromFile(*path);
}

}  // namespace vornel::library
