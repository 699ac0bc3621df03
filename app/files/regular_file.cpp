/*
 * Opens a path through the check in base/regular_file.h and gives QFile the descriptor that was
 * checked, so the path is not looked up a second time.
 */
#include "files/regular_file.h"

#include "base/regular_file.h"

#include <unistd.h>

#include <cstring>

namespace vornel::bridge {

bool openRegularFile(QFile &file, const QString &path, QString *failure) {
  const files::FileForReading opened = files::open_regular_file(QFile::encodeName(path).toStdString());
  if (opened.fd < 0) {
    if (failure)
      *failure = opened.not_regular() ? QString::fromUtf8(files::not_regular_file_text.data(),
                                                          qsizetype(files::not_regular_file_text.size()))
                                      : QString::fromLocal8Bit(std::strerror(opened.error));
    return false;
  }
  // On success the QFile owns the descriptor and closes it; on failure it is still this function's
  // to close.
  if (file.open(opened.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return true;
  ::close(opened.fd);
  if (failure) *failure = file.errorString();
  return false;
}

// Good only while the QFile stays open.
std::string openedFilePath(const QFile &file) { return "/proc/self/fd/" + std::to_string(file.handle()); }

}  // namespace vornel::bridge
