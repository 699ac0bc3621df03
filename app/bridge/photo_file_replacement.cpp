#include "bridge/photo_file_replacement.h"

#include "bridge/file_contents.h"

#include <QFileInfo>

namespace vornel::bridge {

bool replacePhotoFile(const QString &photoPath, QByteArrayView bytes) {
  return QFileInfo(photoPath).isFile() && saveFileAtomically(photoPath, bytes);
}

}  // namespace vornel::bridge
