#include "bridge/photo_file_replacement.h"

#include "bridge/file_contents.h"

#include <QFileInfo>

namespace vornel::bridge {

bool replacePhotoFile(const QString &photoPath, QByteArrayView bytes) {
  // Photos without a capture date are dated, sorted and grouped by their
  // modification time here and in other programs: a rating must not move them.
  return QFileInfo(photoPath).isFile() && saveFileAtomically(photoPath, bytes, nullptr, FileTimes::Keep);
}

}  // namespace vornel::bridge
