#include "session/cube_file.h"

#include "files/regular_file.h"

#include <QFile>

#include <algorithm>

namespace vornel::session {

std::optional<QByteArray> readCubeFileText(const QString &path, QString *unreadable) {
  QFile file;
  if (!bridge::openRegularFile(file, path, unreadable) || file.size() > maxCubeFileBytes) return std::nullopt;
  // Read up to one byte past the cap, which tells an over-large file from
  // one exactly at it, in steps starting at the reported size: one read of
  // the whole cap would allocate 64 MiB for a 10 MiB file, and a file that
  // grew meanwhile is still read on to its end.
  QByteArray bytes;
  qint64 step = file.size() + 1;
  while (bytes.size() <= maxCubeFileBytes) {
    const QByteArray more = file.read(std::min(step, maxCubeFileBytes + 1 - bytes.size()));
    if (more.isEmpty()) break;
    bytes += more;
    step = qint64(1) << 20;
  }
  if (file.error() != QFileDevice::NoError) {
    if (unreadable) *unreadable = file.errorString();
    return std::nullopt;
  }
  if (bytes.size() > maxCubeFileBytes) return std::nullopt;
  if (!bytes.isValidUtf8()) return std::nullopt;
  if (bytes.startsWith("\xef\xbb\xbf")) bytes.remove(0, 3);
  return bytes;
}

}  // namespace vornel::session
