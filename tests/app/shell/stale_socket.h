#pragma once

#include <QFile>
#include <QString>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace vornel::shell::test_support {

// Leaves a socket file at `path` that nobody listens on, as a crashed run
// leaves it. Answers whether the file was made.
inline bool makeStaleSocket(const QString &path) {
  const QByteArray native = QFile::encodeName(path);
  sockaddr_un address{};
  if (size_t(native.size()) >= sizeof address.sun_path) return false;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

}  // namespace vornel::shell::test_support
