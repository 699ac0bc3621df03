#include "files/photo_file_replacement.h"

#include "files/file_contents.h"

#include <QFileInfo>

#include <cerrno>

namespace vornel::bridge {

bool replacePhotoFile(const QString &photoPath, QByteArrayView bytes) {
  // Photos without a capture date are dated, sorted and grouped by their
  // modification time here and in other programs: a rating must not move them.
  if (!QFileInfo(photoPath).isFile()) {
    errno = ENOENT;
    return false;
  }
  return saveFileAtomically(photoPath, bytes, nullptr, FileTimes::Keep);
}

}  // namespace vornel::bridge
