#include "library/cull_state_reading.h"

#include "files/file_contents.h"
#include "files/file_identity.h"
#include "files/xmp_sidecar_writer.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <sys/stat.h>

#include <condition_variable>
#include <mutex>
#include <shared_mutex>

namespace vornel::library {

namespace {

// What the names of a file with other hard links are noted under: its
// device and inode number where its file system tells names together; where
// it numbers each name apart (FUSE), its device alone (inode 0), since any
// two files with other names there may be one. Two numbers, as every cached
// photo keeps them beside its marks.
struct LinkedFile {
  quint64 device = 0;
  quint64 inode = 0;
  friend bool operator==(const LinkedFile &, const LinkedFile &) = default;
};

size_t qHash(const LinkedFile &file, size_t seed = 0) { return qHashMulti(seed, file.device, file.inode); }

// The file that holds a photo's marks, as it was when they were read. The
// stamp is the file system's own: a date in local time would cost a time-zone
// conversion per photo, under a lock the C library holds across threads. Its
// status change time moves with a rewrite's mark set or taken off.
struct MarksFile {
  QString path;
  qint64 size = -1;
  qint64 modifiedSeconds = 0;
  qint64 modifiedNanoseconds = 0;
  qint64 changedSeconds = 0;
  qint64 changedNanoseconds = 0;
  // Set for a file with other hard links, whose other names show its marks
  // too (namesOfLinkedFile).
  std::optional<LinkedFile> linked = std::nullopt;
  friend bool operator==(const MarksFile &, const MarksFile &) = default;
};

struct CachedMarks {
  MarksFile file;
  std::optional<PhotoCullState> state;
  // A look found the file without a mark, and so it stays while the file is
  // as it was then (bridge::CutShortLook): it is not looked at again.
  bool unmarkedWhileUnchanged = false;
};

LinkedFile namesOfLinkedFile(const QString &path, const struct stat &info) {
  if (bridge::namesToldApart(path)) return {quint64(info.st_dev), 0};
  return {quint64(info.st_dev), quint64(info.st_ino)};
}

// Whether the names noted under `file` are surely of one file, not only
// maybe.
bool surelyOneFile(const LinkedFile &file) { return file.inode != 0; }

// The file that holds a photo's marks, with the status its one call took,
// for the look at it and the read of its marks alike; no status where it is
// not there.
struct SeenMarksFile {
  MarksFile file;
  std::optional<struct stat> status;
};

std::optional<SeenMarksFile> marksFileOf(const LibraryPhoto &photo) {
  QString path;
  if (!photo.isRaw)
    path = photo.url.toLocalFile();
  else if (photo.pairedSidecarURL)
    path = photo.pairedSidecarURL->toLocalFile();
  else
    return std::nullopt;
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) return SeenMarksFile{MarksFile{path}, std::nullopt};
  MarksFile file{path,
                 qint64(info.st_size),
                 qint64(info.st_mtim.tv_sec),
                 qint64(info.st_mtim.tv_nsec),
                 qint64(info.st_ctim.tv_sec),
                 qint64(info.st_ctim.tv_nsec)};
  if (info.st_nlink > 1) file.linked = namesOfLinkedFile(path, info);
  return SeenMarksFile{std::move(file), info};
}

struct Cache {
  // Shared by the reads that only look up a photo, as a library looked at
  // again does for each of its photos on every reading thread at once.
  std::shared_mutex mutex;
  QHash<QString, CachedMarks> byPhoto;
  // The files being read, by path: another thread that wants one waits for
  // that read rather than reading the same bytes beside it.
  QSet<QString> reading;
  std::condition_variable_any readDone;
  // The photos read whose marks files have other names, by file (or, where
  // names are numbered apart, by device: namesOfLinkedFile), and the file of
  // each: kept when their marks are forgotten, so that a write through one
  // name finds the others.
  QHash<LinkedFile, QSet<QString>> namesByFile;
  QHash<QString, LinkedFile> fileOfName;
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

// Under the lock: which file with other names holds the photo's marks, as
// read now; none when it has a file of its own.
void noteNames(Cache &shared, const QString &photoId, const std::optional<LinkedFile> &linked) {
  const auto before = shared.fileOfName.constFind(photoId);
  if (before != shared.fileOfName.cend()) {
    if (linked == *before) return;
    auto names = shared.namesByFile.find(*before);
    names->remove(photoId);
    if (names->isEmpty()) shared.namesByFile.erase(names);
    shared.fileOfName.erase(before);
  }
  if (!linked) return;
  shared.fileOfName.insert(photoId, *linked);
  shared.namesByFile[*linked].insert(photoId);
}

// Under the lock: the other names read of the file that holds the photo's
// marks: those surely its (none where names are numbered apart), or every
// one that may be.
enum class Names { surely, maybe };
QStringList otherNames(const Cache &shared, const QString &photoId, Names names) {
  const auto file = shared.fileOfName.constFind(photoId);
  if (file == shared.fileOfName.cend() || (names == Names::surely && !surelyOneFile(*file))) return {};
  QStringList others;
  for (const QString &name : shared.namesByFile.value(*file))
    if (name != photoId) others.append(name);
  return others;
}

// The marks of the photo whose marks `file` holds (readMarks), which a look
// found `unmarkedWhileUnchanged` as it is.
std::optional<PhotoCullState> cullStateCached(const LibraryPhoto &photo, const MarksFile &file,
                                              bool unmarkedWhileUnchanged = false) {
  Cache &shared = cullStateCache();
  quint64 writesBefore = 0;
  {
    std::unique_lock lock(shared.mutex);
    for (;;) {
      const auto found = shared.byPhoto.find(photo.id);
      if (found != shared.byPhoto.end() && found->file == file) {
        found->unmarkedWhileUnchanged = found->unmarkedWhileUnchanged || unmarkedWhileUnchanged;
        return found->state;
      }
      if (!shared.reading.contains(file.path)) break;
      shared.readDone.wait(lock);
    }
    shared.reading.insert(file.path);
    writesBefore = shared.writes;
  }
  const std::optional<PhotoCullState> state = bridge::XmpSidecarWriter::tryReadCullState(photo);
  {
    const std::lock_guard lock(shared.mutex);
    shared.reading.remove(file.path);
    if (shared.writes == writesBefore) shared.byPhoto.insert(photo.id, {file, state, unmarkedWhileUnchanged});
    noteNames(shared, photo.id, file.linked);
  }
  shared.readDone.notify_all();
  return state;
}

// The marks read before of the photo whose marks `file` holds, where a
// look found it without a mark then and it is as it was: one shared lock
// and no call for an unchanged photo of a library looked at again.
std::optional<MarksRead> readUnmarkedBefore(const LibraryPhoto &photo, const MarksFile &file) {
  Cache &shared = cullStateCache();
  const std::shared_lock lock(shared.mutex);
  const auto found = shared.byPhoto.constFind(photo.id);
  if (found == shared.byPhoto.cend() || !found->unmarkedWhileUnchanged || found->file != file) return std::nullopt;
  return MarksRead{found->state};
}

}  // namespace

MarksRead readMarks(const LibraryPhoto &photo, const CutShortCheck &cutShort) {
  const std::optional<SeenMarksFile> seen = marksFileOf(photo);
  // A RAW photo without a sidecar has no marks to read, nor torn ones to
  // keep from showing.
  if (!seen) return {PhotoCullState()};
  if (cutShort) {
    if (const int refused = cutShort(seen->file.path)) return {std::nullopt, refused};
    return {cullStateCached(photo, seen->file)};
  }
  // A rewrite in place keeps its file: one that is not there was not cut
  // short in one.
  if (!seen->status) return {cullStateCached(photo, seen->file)};
  if (std::optional<MarksRead> before = readUnmarkedBefore(photo, seen->file)) return *std::move(before);
  const bridge::CutShortLook look = bridge::cutShortRewriteOf(seen->file.path, *seen->status);
  if (look.refused != 0) return {std::nullopt, look.refused};
  if (!look.putRightFirst) return {cullStateCached(photo, seen->file, look.unmarkedWhileUnchanged)};
  // Torn, and not put right by the start (the name its record gives gone or
  // another file's): it is put right now, as a write would first, rather
  // than shown as its torn bytes read. The listener has the photo's
  // pictures made anew.
  if (const int refused = bridge::putRight(seen->file.path); refused != 0) return {std::nullopt, refused};
  const std::optional<SeenMarksFile> whole = marksFileOf(photo);
  return {whole ? cullStateCached(photo, whole->file) : std::nullopt};
}

QStringList forgetCachedCullState(const QString &photoId) {
  Cache &shared = cullStateCache();
  const std::lock_guard lock(shared.mutex);
  ++shared.writes;
  shared.byPhoto.remove(photoId);
  const QStringList others = otherNames(shared, photoId, Names::maybe);
  for (const QString &name : others) shared.byPhoto.remove(name);
  return others;
}

QStringList otherNamesOfMarksFile(const QString &photoId) {
  Cache &shared = cullStateCache();
  const std::lock_guard lock(shared.mutex);
  return otherNames(shared, photoId, Names::surely);
}

}  // namespace vornel::library
