#include "library/cull_state_reading.h"

#include "bridge/xmp_sidecar_writer.h"

#include <QFileInfo>
#include <QHash>

#include <mutex>

namespace vornel::library {

namespace {

// The file that holds a photo's marks, as it was when they were read.
struct MarksFile {
  QString path;
  qint64 size = -1;
  QDateTime modified;
  friend bool operator==(const MarksFile &, const MarksFile &) = default;
};

struct CachedMarks {
  MarksFile file;
  PhotoCullState state;
};

std::optional<MarksFile> marksFileOf(const LibraryPhoto &photo) {
  QString path;
  if (!photo.isRaw)
    path = photo.url.toLocalFile();
  else if (photo.pairedSidecarURL)
    path = photo.pairedSidecarURL->toLocalFile();
  else
    return std::nullopt;
  const QFileInfo info(path);
  if (!info.exists()) return MarksFile{path, -1, {}};
  return MarksFile{path, info.size(), info.lastModified()};
}

}  // namespace

PhotoCullState readCullStateCached(const LibraryPhoto &photo) {
  static std::mutex mutex;
  static QHash<QString, CachedMarks> cache;

  const auto file = marksFileOf(photo);
  // A RAW photo without a sidecar has no marks to read.
  if (!file) return {};
  {
    const std::lock_guard lock(mutex);
    const auto found = cache.constFind(photo.id);
    if (found != cache.cend() && found->file == *file) return found->state;
  }
  const PhotoCullState state = bridge::XmpSidecarWriter::readCullState(photo);
  const std::lock_guard lock(mutex);
  cache.insert(photo.id, {*file, state});
  return state;
}

}  // namespace vornel::library
