#pragma once

#include "document/recipe_sidecar.h"
#include "document/recipe_sidecar_store.h"
#include "photos/library_photo.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

namespace vornel::library {

// A set of photo paths that share one property of their recipe sidecars,
// filled by scans off the GUI thread and kept current by `set` calls from
// the operations that rewrite sidecars. A path is scanned once per run:
// the first scan or `set` that meets it claims it. Lives on the GUI thread.
class SidecarScanStore : public QObject {
  Q_OBJECT
 public:
  // Whether a sidecar gives the property; runs on a worker thread.
  using Qualifies = std::function<bool(const bridge::RecipeSidecar &)>;

  bool contains(const QString &path) const { return paths_.contains(path); }
  const QSet<QString> &paths() const { return paths_; }

 signals:
  // Once per `set`, and once per scan that found any photo.
  void changed();

 protected:
  explicit SidecarScanStore(QObject *parent) : QObject(parent) {}

  // Claims the photos not yet claimed and reads their sidecars, read-only,
  // from the recipe folder: the photo's own sidecar, else the one the
  // fingerprint index names for the photo's content. Returns at once.
  void scan(const QList<LibraryPhoto> &photos, const QString &recipeDirectory, Qualifies qualifies);
  // Claims the path; a scan running now leaves it as set here.
  void set(const QString &path, bool member);

 private:
  void merge(quint64 startedAt, const QSet<QString> &found);

  QSet<QString> paths_;
  QSet<QString> claimed;
  // Each `set` gets a serial number; a scan's result skips the paths set
  // after it started.
  quint64 setSerial = 0;
  QHash<QString, quint64> lastSet;
};

}  // namespace vornel::library
