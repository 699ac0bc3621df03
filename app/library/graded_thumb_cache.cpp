/*
 * Keeps one graded image per photo path with the hash it was rendered from, and signals after each
 * write.
 */
#include "library/graded_thumb_cache.h"

namespace vornel::library {

QHash<QString, QImage> GradedThumbCache::images() const {
  QHash<QString, QImage> images;
  images.reserve(entries_.size());
  for (auto it = entries_.cbegin(); it != entries_.cend(); ++it) images.insert(it.key(), it->image);
  return images;
}

// A stored null image comes back as a filled optional holding a null image, which GridCellState
// treats like no graded look.
std::optional<QImage> GradedThumbCache::image(const QString &path) const {
  const auto it = entries_.constFind(path);
  if (it == entries_.cend()) return std::nullopt;
  return it->image;
}

// A missing entry and an outdated one both give false.
bool GradedThumbCache::isUpToDate(const QString &path, const QString &renderHash) const {
  const auto it = entries_.constFind(path);
  return it != entries_.cend() && it->renderHash == renderHash;
}

void GradedThumbCache::store(const QImage &image, const QString &path, const QString &renderHash) {
  entries_.insert(path, GradedThumbEntry{renderHash, image});
  emit entriesChanged();
}

void GradedThumbCache::evict(const QString &path) {
  entries_.remove(path);
  emit entriesChanged();
}

}  // namespace vornel::library
