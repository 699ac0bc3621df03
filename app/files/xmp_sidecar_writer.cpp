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

using library::CullChange;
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

// The bytes of the sidecar open as `file`; unreadableMetadata, without
// reading it, when it is larger than any packet that is read, other when it
// cannot be read.
MarkBytes sidecarBytes(QFile &file) {
  if (file.size() > xmp::largestReadPacket) return MarkWriteFailure::unreadableMetadata;
  // What the file holds and one byte more, to see it did not grow past the
  // bound meanwhile: a read asks for all it may take at once.
  QByteArray bytes = file.read(file.size() + 1);
  if (file.error() != QFileDevice::NoError) return MarkWriteFailure::other;
  if (bytes.size() > xmp::largestReadPacket) return MarkWriteFailure::unreadableMetadata;
  return bytes;
}

MarkBytes sidecarBytes(const QString &path) {
  QFile file;
  if (!openRegularFile(file, path)) return MarkWriteFailure::other;
  return sidecarBytes(file);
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

// One write to the file at a time in this program (the file's lock keeps
// out other programs). `write` answers a failure with errno set, or true.
MarkWrite serializedMarkWrite(const QString &filePath, const std::function<bool(MarkWrite &outcome)> &write) {
  MarkWrite outcome;
  runSerializedWrite(filePath, [&] {
    if (!write(outcome) && outcome.stored()) outcome = markWriteFailureFromErrno(errno);
    return outcome.stored();
  });
  return outcome;
}

// The sidecar's marked bytes, made from the sidecar open as `file` or, where
// there is none yet, a new one; nothing, with `outcome` saying why, when it
// is to stay as it is.
std::optional<QByteArray> markedSidecar(QFile *file, const CullChange &change, const QString &photoPath,
                                        MarkWrite &outcome) {
  if (file == nullptr) {
    if (!maySidecarBeMadeFor(photoPath)) {
      outcome = MarkWriteFailure::photoNotWritable;
      return std::nullopt;
    }
    return xmp::createXmpContent(change.appliedTo({}), QDateTime::currentDateTime()).toUtf8();
  }
  const MarkBytes existing = sidecarBytes(*file);
  if (const auto *failure = std::get_if<MarkWriteFailure>(&existing)) {
    outcome = *failure;
    return std::nullopt;
  }
  const auto marked = xmp::packetWithMarks(std::get<QByteArray>(existing), change);
  if (!marked) outcome = MarkWriteFailure::unreadableMetadata;
  // Already as asked: the file stays as it is, its time and all.
  if (!marked || *marked == std::get<QByteArray>(existing)) return std::nullopt;
  return marked;
}

// The photo's bytes with the marks embedded, made from the photo open as
// `file`; nothing, with `outcome` saying why, when it is to stay as it is.
std::optional<QByteArray> markedPhoto(QFile *file, const CullChange &change, MarkWrite &outcome) {
  const auto original = file != nullptr ? readWholeFile(*file) : std::nullopt;
  if (!original) {
    outcome = MarkWriteFailure::other;
    return std::nullopt;
  }
  auto rewritten = xmp::withEmbeddedMarks(*original, change);
  if (const auto *failure = std::get_if<MarkWriteFailure>(&rewritten)) {
    outcome = *failure;
    return std::nullopt;
  }
  if (std::get<QByteArray>(rewritten) == *original) return std::nullopt;
  return std::get<QByteArray>(std::move(rewritten));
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

MarkWrite XmpSidecarWriter::write(const CullChange &change, const LibraryPhoto &photo) {
  return photo.isRaw ? writeSidecar(change, photo) : writeEmbedded(change, photo);
}

QString XmpSidecarWriter::marksFilePath(const LibraryPhoto &photo) {
  if (!photo.isRaw) return photo.url.toLocalFile();
  // The paired sidecar is the one every reader uses; writing beside it under
  // another name would store marks nobody reads.
  return photo.pairedSidecarURL ? photo.pairedSidecarURL->toLocalFile() : sidecarPath(photo.url.toLocalFile());
}

MarkWrite XmpSidecarWriter::writeSidecar(const CullChange &change, const LibraryPhoto &photo) {
  const QString target = marksFilePath(photo);
  const QString photoPath = photo.url.toLocalFile();
  return serializedMarkWrite(target, [&](MarkWrite &outcome) {
    if (!writableThroughLink(target)) {
      outcome = MarkWriteFailure::fileNotWritable;
      return true;
    }
    return changeFileAtomically(target, [&](QFile *file) { return markedSidecar(file, change, photoPath, outcome); });
  });
}

MarkWrite XmpSidecarWriter::writeEmbedded(const CullChange &change, const LibraryPhoto &photo) {
  const QString photoPath = photo.url.toLocalFile();
  return serializedMarkWrite(photoPath, [&](MarkWrite &outcome) {
    return changePhotoFile(photoPath, [&](QFile *file) { return markedPhoto(file, change, outcome); });
  });
}

}  // namespace vornel::bridge
