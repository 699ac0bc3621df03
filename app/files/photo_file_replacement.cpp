#include "files/photo_file_replacement.h"

namespace vornel::bridge {

bool changePhotoFile(const QString &photoPath, const FileChange &change) {
  // Photos without a capture date are dated, sorted and grouped by their
  // modification time here and in other programs: a rating must not move them.
  return changeFileAtomically(photoPath, change, nullptr, FileTimes::Keep);
}

}  // namespace vornel::bridge
