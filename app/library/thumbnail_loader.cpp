#include "library/thumbnail_loader.h"

namespace vornel::library {

ThumbnailLoader::ThumbnailLoader(ThumbnailProvider &provider, QObject *parent) : QObject(parent), provider_(provider) {}

ThumbnailLoader::~ThumbnailLoader() { cancelAll(); }

std::optional<QImage> ThumbnailLoader::load(const QString &photoId, const QUrl &file, int maxPixel) {
  cancel(photoId);
  const QFuture<QImage> future = provider_.thumbnail(file, maxPixel, ThumbnailPriority::visible);
  // A cached thumbnail is ready now: a watcher would hand it over three
  // posted events later, a screen of tiles at a time while a view scrolls.
  if (future.isFinished()) return future.resultCount() > 0 ? future.result() : QImage();
  auto *watcher = new QFutureWatcher<QImage>(this);
  loads_.insert(photoId, watcher);
  connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, photoId, watcher] {
    // A load let go, or replaced, is no longer in the table.
    if (loads_.value(photoId) != watcher) return;
    loads_.remove(photoId);
    watcher->deleteLater();
    const QFuture<QImage> done = watcher->future();
    if (done.isCanceled() || done.resultCount() == 0) return;
    emit loaded(photoId, done.result());
  });
  watcher->setFuture(future);
  return std::nullopt;
}

void ThumbnailLoader::cancel(const QString &photoId) {
  QFutureWatcher<QImage> *watcher = loads_.take(photoId);
  if (!watcher) return;
  // A decode not started yet is dropped when nobody else waits for it.
  watcher->future().cancel();
  watcher->deleteLater();
}

void ThumbnailLoader::cancelAll() {
  for (QFutureWatcher<QImage> *watcher : std::as_const(loads_)) {
    watcher->future().cancel();
    watcher->deleteLater();
  }
  loads_.clear();
}

}  // namespace vornel::library
