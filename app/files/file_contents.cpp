#include "files/file_contents.h"

#include "files/regular_file.h"

#include "base/file_replacement.h"

#include <QFile>

#include <cerrno>
#include <cstring>

namespace vornel::bridge {

std::optional<QByteArray> readWholeFile(const QString &path) {
  QFile file;
  if (!openRegularFile(file, path)) return std::nullopt;
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  return bytes;
}

bool writeAllBytes(int file, QByteArrayView bytes) {
  return files::write_all(file, bytes.data(), static_cast<std::size_t>(bytes.size()));
}

bool replaceFileWith(const QString &path, const std::function<bool(int file)> &write, QString *failure,
                     FileTimes times) {
  const int error = files::replace_file(QFile::encodeName(path).toStdString(), write,
                                        times == FileTimes::Keep ? files::FileTimes::keep : files::FileTimes::renew);
  if (error == 0) return true;
  if (failure) *failure = QString::fromLocal8Bit(std::strerror(error));
  errno = error;
  return false;
}

bool saveFileAtomically(const QString &path, QByteArrayView bytes, QString *failure, FileTimes times) {
  return replaceFileWith(
      path, [bytes](int file) { return writeAllBytes(file, bytes); }, failure, times);
}

}  // namespace vornel::bridge
