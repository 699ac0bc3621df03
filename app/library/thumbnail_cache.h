#pragma once

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <list>
#include <optional>
#include <utility>

namespace vornel::library {

// The memory cache of file thumbnails, safe on any thread: least recently
// used entries go first once it holds more than `maxEntries` images or more
// than `maxBytes` of pixels (the byte bound keeps a cache of large previews
// from growing into gigabytes).
class ThumbnailCache {
 public:
  ThumbnailCache(qsizetype maxEntries, qint64 maxBytes) : maxEntries_(maxEntries), maxBytes_(maxBytes) {}

  // A hit also counts as a use.
  std::optional<QImage> find(const QString &key);
  void insert(const QString &key, const QImage &image);
  // Drops every entry whose key starts with `prefix`.
  void removeStartingWith(const QString &prefix);
  QStringList keys() const;
  qsizetype count() const;
  qint64 bytes() const;

 private:
  using Entries = std::list<std::pair<QString, QImage>>;

  const qsizetype maxEntries_;
  const qint64 maxBytes_;
  mutable QMutex mutex_;
  Entries entries_;  // most recently used first
  QHash<QString, Entries::iterator> index_;
  qint64 bytes_ = 0;
};

}  // namespace vornel::library
