#include "bridge/photo_file_replacement.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace vornel::bridge {

namespace {

// The rename itself is only durable once the folder's entry is on disk.
void syncFolder(const QString &folderPath) {
  const int folder = ::open(QFile::encodeName(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  ::fsync(folder);
  ::close(folder);
}

}  // namespace

bool replacePhotoFile(const QString &photoPath, QByteArrayView bytes) {
  const QFileInfo photo(photoPath);
  struct stat before {};
  if (!photo.isFile() || ::stat(QFile::encodeName(photo.absoluteFilePath()).constData(), &before) != 0) return false;
  const QString folder = photo.absolutePath();

  QTemporaryFile temporary(folder + QLatin1String("/.") + photo.fileName() + QLatin1String(".XXXXXX.tmp"));
  if (!temporary.open()) return false;
  if (temporary.write(bytes.data(), bytes.size()) != bytes.size() || !temporary.flush() ||
      ::fsync(temporary.handle()) != 0)
    return false;
  temporary.setPermissions(photo.permissions());
  // Photos without a capture date are dated, sorted and grouped by this time
  // here and in other programs; a rating must not move them. Failing to keep
  // it is no reason to lose the rating.
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ::futimens(temporary.handle(), times);
  temporary.close();
  if (temporary.error() != QFileDevice::NoError) return false;

  if (std::rename(QFile::encodeName(temporary.fileName()).constData(),
                  QFile::encodeName(photo.absoluteFilePath()).constData()) != 0)
    return false;  // the temporary file removes itself
  temporary.setAutoRemove(false);
  syncFolder(folder);
  return true;
}

}  // namespace vornel::bridge
