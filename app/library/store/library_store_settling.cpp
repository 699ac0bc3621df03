#include "kit/file_reading_pool.h"
#include "kit/future_result.h"
#include "library/cull_state_reading.h"
#include "library/photos_put_right.h"
#include "library/store/library_store.h"
#include "library/store/library_store_private.h"
#include "library/thumbnail_provider.h"

#include <QtConcurrent/QtConcurrentRun>

namespace vornel::library {

void LibraryStore::settleBackupsLeft() {
  // A library folder that comes back (renamed back, its disk mounted again)
  // may hold a photo an earlier run left half written, out of reach until
  // then.
  if (!d_->settlingStarted)
    connect(d_->folders.get(), &FolderModel::rootsChanged, this, [this] { d_->settling->start(); });
  d_->settlingStarted = true;
  d_->settling->start();
}

QSet<QString> LibraryStore::namesKeptOfPhotos() const {
  QSet<QString> names = d_->thumbnails.cachedFiles();
  for (auto graded = d_->gradedThumbCache.entries().cbegin(); graded != d_->gradedThumbCache.entries().cend(); ++graded)
    names.insert(graded.key());
  for (auto score = d_->sharpnessStore.scores().cbegin(); score != d_->sharpnessStore.scores().cend(); ++score)
    names.insert(score.key());
  if (const std::optional<QString> open = d_->session->displayPhotoPath()) names.insert(*open);
  return names;
}

void LibraryStore::readPhotoAnew(const QString &reported) {
  // Every name of the file is looked for off the interface thread: each is
  // a look at the disk.
  kit::onResult(
      this,
      QtConcurrent::run(kit::fileReadingPool(), &photosPutRight, reported, d_->folders->photos(), namesKeptOfPhotos()),
      [this](const QList<PhotoPutRight> &found) {
        for (const PhotoPutRight &each : found) readPhotoAnew(each);
      });
}

void LibraryStore::readPhotoAnew(const PhotoPutRight &putRight) {
  const LibraryPhoto &photo = putRight.photo;
  // The marks are read again whether the photo or its sidecar was put
  // right; a sidecar put right changed nothing of the photo's pictures.
  forgetCachedCullState(photo.id);
  showStoredCull(photo);
  if (putRight.sidecarOnly) return;
  // The fingerprint that finds the photo's edits after a move is that of
  // its bytes.
  if (!photo.isRaw) d_->recipeStore.refreshFingerprint(photo.id);
  d_->thumbnails.forgetFile(photo.url);
  d_->sharpnessStore.scoreAgain(photo);
  if (d_->gradedThumbCache.image(photo.id)) d_->gradedThumbCache.evict(photo.id);
  emit photoFilePutRight(photo.id);
  if (d_->session->displayPhotoPath() == photo.id) reopenDevelopPhoto(photo.id);
}

}  // namespace vornel::library
