#include "library/cull_state_reading.h"

#include "files/xmp_sidecar_writer.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <sys/stat.h>

#include <condition_variable>
#include <mutex>

namespace vornel::library {

namespace {

// The file that holds a photo's marks, as it was when they were read. The
// stamp is the file system's own: a date in local time would cost a time-zone
// conversion per photo, under a lock the C library holds across threads.
struct MarksFile {
  QString path;
  qint64 size = -1;
  qint64 modifiedSeconds = 0;
  qint64 modifiedNanoseconds = 0;
  friend bool operator==(const MarksFile &, const MarksFile &) = default;
};

struct CachedMarks {
  MarksFile file;
  std::optional<PhotoCullState> state;
};

std::optional<MarksFile> marksFileOf(const LibraryPhoto &photo) {
  QString path;
  if (!photo.isRaw)
    path = photo.url.toLocalFile();
  else if (photo.pairedSidecarURL)
    path = photo.pairedSidecarURL->toLocalFile();
  else
    return std::nullopt;
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) return MarksFile{path};
  return MarksFile{path, qint64(info.st_size), qint64(info.st_mtim.tv_sec), qint64(info.st_mtim.tv_nsec)};
}

struct Cache {
  std::mutex mutex;
  QHash<QString, CachedMarks> byPhoto;
  // The files being read, by path: another thread that wants one waits for
  // that read rather than reading the same bytes beside it.
  QSet<QString> reading;
  std::condition_variable readDone;
  // Counts the writes the cache was told of. A read that overlapped one may
  // hold the marks from before it, under a stamp the write kept: it is not
  // cached.
  quint64 writes = 0;
};

// Never destroyed: a read of a library's marks may still run on a pool
// thread while the process exits.
Cache &cullStateCache() {
  static Cache *const shared = new Cache;
  return *shared;
}

}  // namespace

std::optional<PhotoCullState> readCullStateCached(const LibraryPhoto &photo) {
  Cache &shared = cullStateCache();
  const auto file = marksFileOf(photo);
  // A RAW photo without a sidecar has no marks to read.
  if (!file) return PhotoCullState();
  quint64 writesBefore = 0;
  {
    std::unique_lock lock(shared.mutex);
    for (;;) {
      const auto found = shared.byPhoto.constFind(photo.id);
      if (found != shared.byPhoto.cend() && found->file == *file) return found->state;
      if (!shared.reading.contains(file->path)) break;
      shared.readDone.wait(lock);
    }
    shared.reading.insert(file->path);
    writesBefore = shared.writes;
  }
  const std::optional<PhotoCullState> state = bridge::XmpSidecarWriter::tryReadCullState(photo);
  {
    const std::lock_guard lock(shared.mutex);
    shared.reading.remove(file->path);
    if (shared.writes == writesBefore) shared.byPhoto.insert(photo.id, {*file, state});
  }
  shared.readDone.notify_all();
  return state;
}

void forgetCachedCullState(const QString &photoId) {
  Cache &shared = cullStateCache();
  const std::lock_guard lock(shared.mutex);
  ++shared.writes;
  shared.byPhoto.remove(photoId);
}

}  // namespace vornel::library
