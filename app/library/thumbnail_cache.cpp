/*
 * Keeps images in a list ordered by use, with a hash from key to list position, so a lookup, a
 * move to the front and an eviction from the back need no search.
 */
#include "library/thumbnail_cache.h"

#include <QMutexLocker>

namespace vornel::library {

std::optional<QImage> ThumbnailCache::find(const QString &key) {
  const QMutexLocker lock(&mutex_);
  const auto found = index_.constFind(key);
  if (found == index_.cend()) return std::nullopt;
  // Splicing moves the node without copying it, so the iterator held in the index stays valid.
  entries_.splice(entries_.begin(), entries_, *found);
  return entries_.front().second;
}

void ThumbnailCache::insert(const QString &key, const QImage &image) {
  const QMutexLocker lock(&mutex_);
  // A replaced entry leaves the byte total first, or its size would count twice.
  if (const auto found = index_.constFind(key); found != index_.cend()) {
    bytes_ -= (*found)->second.sizeInBytes();
    entries_.erase(*found);
  }
  entries_.emplace_front(key, image);
  index_.insert(key, entries_.begin());
  bytes_ += image.sizeInBytes();
  // An image larger than the byte bound evicts everything, itself included, and leaves the cache
  // empty.
  while (!entries_.empty() && (entries_.size() > static_cast<size_t>(maxEntries_) || bytes_ > maxBytes_)) {
    bytes_ -= entries_.back().second.sizeInBytes();
    index_.remove(entries_.back().first);
    entries_.pop_back();
  }
}

QStringList ThumbnailCache::keys() const {
  const QMutexLocker lock(&mutex_);
  return index_.keys();
}

void ThumbnailCache::removeStartingWith(const QString &prefix) {
  const QMutexLocker lock(&mutex_);
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (!it->first.startsWith(prefix)) {
      ++it;
      continue;
    }
    bytes_ -= it->second.sizeInBytes();
    index_.remove(it->first);
    it = entries_.erase(it);
  }
}

qsizetype ThumbnailCache::count() const {
  const QMutexLocker lock(&mutex_);
  return index_.size();
}

qint64 ThumbnailCache::bytes() const {
  const QMutexLocker lock(&mutex_);
  return bytes_;
}

}  // namespace vornel::library
