#include "library/sidecar_scan_store.h"

#include "document/recipe_sidecar_io.h"
#include "kit/fan_out_pool.h"
#include "kit/file_reading_pool.h"
#include "kit/future_result.h"

#include <QDir>
#include <QtConcurrent/QtConcurrentFilter>
#include <QtConcurrent/QtConcurrentRun>

namespace vornel::library {

using kit::onResult;

namespace {

// Never writes: a moved photo's sidecar is only found here, and moving it to
// the photo's new name stays with opening the photo.
std::optional<bridge::RecipeSidecar> readSidecar(const QString &directory, const QString &photoPath,
                                                 const std::optional<QMap<QString, QString>> &index) {
  if (auto own = bridge::readRecipeSidecarFile(directory, bridge::recipeSidecarFileName(photoPath))) return own;
  if (!index) return std::nullopt;
  auto found = bridge::sidecarByFingerprint(directory, *index, photoPath);
  if (!found) return std::nullopt;
  return std::move(found->sidecar);
}

}  // namespace

void SidecarScanStore::scan(const QList<LibraryPhoto> &photos, const QString &recipeDirectory, Qualifies qualifies) {
  QStringList selected;
  for (const LibraryPhoto &photo : photos)
    if (!claimed.contains(photo.id)) {
      claimed.insert(photo.id);
      selected << photo.id;
    }
  if (selected.isEmpty()) return;
  const quint64 startedAt = setSerial;
  auto scanning = QtConcurrent::run(kit::fileReadingPool(), [selected, recipeDirectory,
                                                             qualifies = std::move(qualifies)] {
    const auto index = bridge::readFingerprintIndex(recipeDirectory);
    // Every photo without a sidecar of its own is read and hashed for its
    // fingerprint: spread over the pool, a library of thousands is done in
    // a fraction of the time one thread takes.
    const QStringList qualifying =
        QtConcurrent::blockingFiltered(kit::fanOutPool(), selected, [&](const QString &path) {
          const auto sidecar = readSidecar(recipeDirectory, path, index);
          return sidecar && qualifies(*sidecar);
        });
    return QSet<QString>(qualifying.cbegin(), qualifying.cend());
  });
  onResult(this, std::move(scanning), [this, startedAt](const QSet<QString> &found) { merge(startedAt, found); });
}

void SidecarScanStore::set(const QString &path, bool member) {
  claimed.insert(path);
  lastSet.insert(path, ++setSerial);
  if (member)
    paths_.insert(path);
  else
    paths_.remove(path);
  emit changed();
}

void SidecarScanStore::merge(quint64 startedAt, const QSet<QString> &found) {
  bool added = false;
  for (const QString &path : found)
    if (lastSet.value(path, 0) <= startedAt) {
      paths_.insert(path);
      added = true;
    }
  if (added) emit changed();
}

}  // namespace vornel::library
