#include "library/cull_state_reading.h"
#include "library/store/library_store.h"
#include "library/store/library_store_private.h"
#include "library/thumbnail_provider.h"
#include "photos/library_formats.h"

#include <QDir>
#include <QFileInfo>

namespace vornel::library {

namespace {

// The listed photo whose file, or whose sidecar, is at `path`.
std::optional<LibraryPhoto> listedPhotoHolding(const QList<LibraryPhoto> &photos, const QString &path) {
  for (const LibraryPhoto &photo : photos)
    if (photo.id == path || (photo.pairedSidecarURL && photo.pairedSidecarURL->toLocalFile() == path)) return photo;
  return std::nullopt;
}

}  // namespace

void LibraryStore::settleBackupsLeft() {
  if (d_->settling || !d_->settle) return;
  d_->settling = std::make_unique<BackupSettling>(std::move(d_->settle), this,
                                                  [this](const QString &photo) { readPhotoAnew(photo); });
}

void LibraryStore::readPhotoAnew(const QString &reported) {
  // Photos are known by their cleaned paths.
  const QString path = QDir::cleanPath(reported);
  std::optional<LibraryPhoto> photo = listedPhotoHolding(d_->folders->photos(), path);
  if (!photo && LibraryFormats::isSupported(QFileInfo(path).suffix())) photo = LibraryPhoto::ofFile(path);
  if (!photo) return;
  // The marks are read again whether the photo or its sidecar was put
  // right; a sidecar put right changed nothing of the photo's pictures.
  forgetCachedCullState(photo->id);
  showStoredCull(*photo);
  if (photo->id != path) return;
  // The fingerprint that finds the photo's edits after a move is that of
  // its bytes.
  if (!photo->isRaw) d_->recipeStore.refreshFingerprint(photo->id);
  d_->thumbnails.forgetFile(photo->url);
  d_->sharpnessStore.scoreAgain(*photo);
  if (d_->gradedThumbCache.image(path)) d_->gradedThumbCache.evict(path);
  emit photoFilePutRight(path);
  if (d_->session->displayPhotoPath() == path) reopenDevelopPhoto(path);
}

}  // namespace vornel::library
