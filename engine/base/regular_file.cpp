/*
 * Opens a file through a chain of checks in which every failure leaves by one helper, so no
 * descriptor outlives a refusal.
 */
#include "base/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vornel::files {

namespace {

// `error` is taken by value, so the caller's errno is read before close can change it.
FileForReading refused(int fd, int error) {
  if (fd >= 0) ::close(fd);
  return {-1, error};
}

}  // namespace

FileForReading open_regular_file(const std::string &path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return refused(-1, errno);
  // A folder gives {-1, 0}, a missing path {-1, ENOENT}.
  if (!S_ISREG(info.st_mode)) return refused(-1, 0);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return refused(-1, errno);
  if (::fstat(fd, &info) != 0) return refused(fd, errno);
  if (!S_ISREG(info.st_mode)) return refused(fd, 0);
  // Not waiting was for the open alone; the reads wait as usual.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return refused(fd, errno);
  return {fd, 0};
}

}  // namespace vornel::files
