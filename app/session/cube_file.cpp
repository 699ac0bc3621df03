#include "session/cube_file.h"

#include <QFile>
#include <QStringDecoder>

namespace vornel::session {

std::optional<QString> readCubeFileText(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() > maxCubeFileBytes) return std::nullopt;
  // One byte past the cap tells an over-large file from one exactly at it
  // where the file system reports no size (a pipe).
  const QByteArray bytes = file.read(maxCubeFileBytes + 1);
  if (file.error() != QFileDevice::NoError || bytes.size() > maxCubeFileBytes) return std::nullopt;
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(bytes);
  if (utf8.hasError()) return std::nullopt;
  return text;
}

}  // namespace vornel::session
