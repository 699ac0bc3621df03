#include "files/file_contents.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vornel::bridge {

namespace {

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The file a write lands in: the end of a chain of symbolic links, so that a
// linked settings or presets file stays linked.
QFileInfo finalTarget(const QString &path) {
  QFileInfo target(path);
  for (int depth = 0; depth < 32 && target.isSymLink(); ++depth) target.setFile(target.symLinkTarget());
  return target;
}

// Creates the temporary file with the process's usual permissions (the
// umask applies), under a name no one else holds.
int createTemporary(const QFileInfo &target, QByteArray &name) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    name = QFile::encodeName(target.absolutePath() + QLatin1String("/.") + target.fileName() + QLatin1Char('.') +
                             QString::number(QRandomGenerator::global()->generate(), 36) + QLatin1String(".tmp"));
    const int file = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file >= 0 || errno != EEXIST) return file;
  }
  return -1;
}

// A short write is not an error to the system, only to us: the loop goes on
// until every byte is written or the system says why it cannot take more.
bool writeAll(int file, QByteArrayView bytes) {
  const char *next = bytes.data();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(file, next, static_cast<size_t>(left));
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    if (written == 0) {
      errno = ENOSPC;
      return false;
    }
    next += written;
    left -= written;
  }
  return true;
}

// The rename itself is only durable once the folder's entry is on disk.
void syncFolder(const QString &folderPath) {
  const int folder = ::open(QFile::encodeName(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  ::fsync(folder);
  ::close(folder);
}

}  // namespace

std::optional<QByteArray> readWholeFile(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  return bytes;
}

bool saveFileAtomically(const QString &path, QByteArrayView bytes, QString *failure, FileTimes times) {
  const QFileInfo target = finalTarget(path);
  const QByteArray targetName = QFile::encodeName(target.absoluteFilePath());
  QByteArray temporaryName;
  int file = createTemporary(target, temporaryName);
  const auto fail = [&](int error) {
    if (file >= 0) ::close(file);
    if (!temporaryName.isEmpty()) ::unlink(temporaryName.constData());
    if (failure) *failure = systemError(error);
    errno = error;
    return false;
  };
  if (file < 0) {
    const int error = errno;
    temporaryName.clear();  // not ours: it may be someone else's file
    return fail(error);
  }

  // Best effort: some file systems have no permissions to keep.
  struct stat existing {};
  const bool exists = ::stat(targetName.constData(), &existing) == 0;
  if (exists) ::fchmod(file, existing.st_mode & 07777);
  if (!writeAll(file, bytes)) return fail(errno);
  // Set after the last write, which would renew them; failing to keep them
  // is no reason to lose the bytes.
  if (exists && times == FileTimes::Keep) {
    const struct timespec kept[2] = {existing.st_atim, existing.st_mtim};
    ::futimens(file, kept);
  }
  if (::fsync(file) != 0) return fail(errno);
  const int closing = ::close(file);
  file = -1;
  if (closing != 0) return fail(errno);
  if (std::rename(temporaryName.constData(), targetName.constData()) != 0) return fail(errno);
  syncFolder(target.absolutePath());
  return true;
}

}  // namespace vornel::bridge
