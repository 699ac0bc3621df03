#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

#include <optional>

namespace vornel::library {

// A graded thumbnail and the render hash of the document it shows.
struct GradedThumbEntry {
  QString renderHash;
  QImage image;
};

// The edited look of each photo edited in Develop during this run, keyed by
// photo path, so the library shows photos with their edits. Memory only and
// unbounded: one small image per photo edited. GUI thread only.
class GradedThumbCache : public QObject {
  Q_OBJECT

 public:
  explicit GradedThumbCache(QObject *parent = nullptr) : QObject(parent) {}

  const QHash<QString, GradedThumbEntry> &entries() const { return entries_; }
  // The images alone, as the grid takes them.
  QHash<QString, QImage> images() const;
  std::optional<QImage> image(const QString &path) const;
  // True only for an entry rendered from exactly this hash.
  bool isUpToDate(const QString &path, const QString &renderHash) const;

  // Replaces the path's entry.
  void store(const QImage &image, const QString &path, const QString &renderHash);
  // Notifies even when the path had no entry.
  void evict(const QString &path);

 signals:
  // After every store and evict.
  void entriesChanged();

 private:
  QHash<QString, GradedThumbEntry> entries_;
};

}  // namespace vornel::library
