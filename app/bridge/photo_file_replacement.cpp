#include "bridge/photo_file_replacement.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <fcntl.h>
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
  if (!photo.isFile()) return false;
  const QString folder = photo.absolutePath();

  QTemporaryFile temporary(folder + QLatin1String("/.") + photo.fileName() + QLatin1String(".XXXXXX.tmp"));
  if (!temporary.open()) return false;
  if (temporary.write(bytes.data(), bytes.size()) != bytes.size() || !temporary.flush() ||
      ::fsync(temporary.handle()) != 0)
    return false;
  temporary.setPermissions(photo.permissions());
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
