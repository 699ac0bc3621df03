#include "files/xmp_sidecar_writer.h"

#include "files/file_contents.h"
#include "files/photo_file_replacement.h"
#include "files/regular_file.h"
#include "files/serialized_file_writes.h"
#include "files/xmp_metadata.h"
#include "files/xmp_packet.h"
#include "files/xmp_packet_reading.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>

namespace vornel::bridge {

using library::LibraryPhoto;
using library::PhotoCullState;

namespace {

// Whether the sidecar at `path` may be written as far as a symbolic link
// goes: a path that names nothing takes a new file, never one made through a
// link (a dangling one would make it wherever the link points, outside the
// library's folders); a sidecar that is a link is written through it only
// where it leads to a regular file the user may write.
bool writableThroughLink(const QString &path) {
  const QByteArray name = QFile::encodeName(path);
  struct stat link {};
  if (::lstat(name.constData(), &link) != 0 || !S_ISLNK(link.st_mode)) return true;
  struct stat target {};
  return ::stat(name.constData(), &target) == 0 && S_ISREG(target.st_mode) &&
         ::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) == 0;
}

// The sidecar's bytes; unreadableMetadata, without reading it, when it is
// larger than any packet that is read, other when it cannot be read.
MarkBytes sidecarBytes(const QString &path) {
  QFile file;
  if (!openRegularFile(file, path)) return MarkWriteFailure::other;
  if (file.size() > xmp::largestReadPacket) return MarkWriteFailure::unreadableMetadata;
  // What the file holds and one byte more, to see it did not grow past the
  // bound meanwhile: a read asks for all it may take at once.
  QByteArray bytes = file.read(file.size() + 1);
  if (file.error() != QFileDevice::NoError) return MarkWriteFailure::other;
  if (bytes.size() > xmp::largestReadPacket) return MarkWriteFailure::unreadableMetadata;
  return bytes;
}

// A new sidecar is its maker's own file. Beside another user's photo it is
// made only by someone who may write that photo, so that nobody who may
// only read it takes its marks from its owner; a photo of one's own takes
// one even when it is kept read-only, as originals often are.
bool maySidecarBeMadeFor(const QString &photoPath) {
  const QByteArray path = QFile::encodeName(photoPath);
  struct stat photo {};
  if (::stat(path.constData(), &photo) != 0) return errno == ENOENT;
  return photo.st_uid == ::geteuid() || ::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) == 0;
}

// One write to the file at a time; a write superseded before it ran counts
// as stored.
MarkWrite serializedMarkWrite(const QString &filePath, const std::function<MarkWrite()> &write) {
  MarkWrite outcome;
  runSerializedWrite(filePath, [&] {
    // The new bytes are made from the file's own.
    settleBeforeRewrite(filePath);
    outcome = write();
    return outcome.stored();
  });
  return outcome;
}

}  // namespace

QString XmpSidecarWriter::sidecarPath(const QString &photoPath) {
  const QFileInfo photo(photoPath);
  const QString name = photo.fileName();
  const qsizetype lastDot = name.lastIndexOf(QLatin1Char('.'));
  const QString baseName = lastDot > 0 ? name.left(lastDot) : name;
  return photo.dir().filePath(baseName + QLatin1String(".xmp"));
}

PhotoCullState XmpSidecarWriter::readCullState(const LibraryPhoto &photo) {
  return tryReadCullState(photo).value_or(PhotoCullState());
}

std::optional<PhotoCullState> XmpSidecarWriter::tryReadCullState(const LibraryPhoto &photo) {
  if (!photo.isRaw) return xmp::tryReadEmbedded(photo.url.toLocalFile());
  if (!photo.pairedSidecarURL) {
    if (!QFileInfo(photo.url.toLocalFile()).isReadable()) return std::nullopt;
    return PhotoCullState();
  }
  const MarkBytes bytes = sidecarBytes(photo.pairedSidecarURL->toLocalFile());
  if (!std::holds_alternative<QByteArray>(bytes)) return std::nullopt;
  return xmp::packetMarks(std::get<QByteArray>(bytes));
}

MarkWrite XmpSidecarWriter::write(const PhotoCullState &cull, const LibraryPhoto &photo) {
  return photo.isRaw ? writeSidecar(cull, photo) : writeEmbedded(cull, photo);
}

MarkWrite XmpSidecarWriter::writeSidecar(const PhotoCullState &cull, const LibraryPhoto &photo) {
  // The paired sidecar is the one every reader uses; writing beside it under
  // another name would store marks nobody reads.
  const QString target =
      photo.pairedSidecarURL ? photo.pairedSidecarURL->toLocalFile() : sidecarPath(photo.url.toLocalFile());
  return serializedMarkWrite(target, [&]() -> MarkWrite {
    if (!writableThroughLink(target)) return MarkWriteFailure::fileNotWritable;
    QByteArray bytes;
    if (QFileInfo::exists(target)) {
      const MarkBytes existing = sidecarBytes(target);
      if (const auto *failure = std::get_if<MarkWriteFailure>(&existing)) return *failure;
      const auto marked = xmp::packetWithMarks(std::get<QByteArray>(existing), cull);
      if (!marked) return MarkWriteFailure::unreadableMetadata;
      // Already as asked: the file stays as it is, its time and all.
      if (*marked == std::get<QByteArray>(existing)) return {};
      bytes = *marked;
    } else {
      if (!maySidecarBeMadeFor(photo.url.toLocalFile())) return MarkWriteFailure::photoNotWritable;
      bytes = xmp::createXmpContent(cull, QDateTime::currentDateTime()).toUtf8();
    }
    if (!saveFileAtomically(target, bytes)) return markWriteFailureFromErrno(errno);
    return {};
  });
}

MarkWrite XmpSidecarWriter::writeEmbedded(const PhotoCullState &cull, const LibraryPhoto &photo) {
  const QString photoPath = photo.url.toLocalFile();
  return serializedMarkWrite(photoPath, [&]() -> MarkWrite {
    const auto original = readWholeFile(photoPath);
    if (!original) return MarkWriteFailure::other;
    const auto rewritten = xmp::withEmbeddedMarks(*original, cull);
    if (const auto *failure = std::get_if<MarkWriteFailure>(&rewritten)) return *failure;
    if (std::get<QByteArray>(rewritten) == *original) return {};
    if (!replacePhotoFile(photoPath, std::get<QByteArray>(rewritten))) return markWriteFailureFromErrno(errno);
    return {};
  });
}

}  // namespace vornel::bridge
