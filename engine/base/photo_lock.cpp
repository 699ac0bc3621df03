#include "base/photo_lock.h"

#include "base/file_writing.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace vornel::files {

namespace {

constexpr std::chrono::milliseconds retry_pause{50};
// A name that holds another file each time it is locked is being written
// without pause: its writers are busy.
constexpr int reopen_attempts = 16;

// The file at `path` opened for a change: -1 with no error where there is
// none.
LockedFile open_for_change(const std::string &path) {
  struct stat named {};
  if (::lstat(path.c_str(), &named) != 0) return {-1, errno == ENOENT ? 0 : errno};
  // Opening a device may act on it, and a pipe has no bytes to keep.
  if (S_ISDIR(named.st_mode)) return {-1, EISDIR};
  if (!S_ISREG(named.st_mode) && !S_ISLNK(named.st_mode)) return {-1, EINVAL};
  constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = ::open(path.c_str(), O_RDWR | flags);
  if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_WRONLY | flags);
  // A file that takes no writes (immutable) or only more bytes (append-only)
  // is refused with EPERM: the file's refusal, as for a file the user may
  // not write.
  if (fd < 0) return {-1, errno == ENOENT ? 0 : errno == EPERM ? EACCES : errno};
  Descriptor file(fd);
  struct stat opened {};
  if (::fstat(file.fd, &opened) != 0) return {-1, last_failure()};
  if (!S_ISREG(opened.st_mode)) return {-1, EINVAL};
  return {file.release(), 0};
}

// Whether `path` still names the file open as `fd`.
bool still_named(const std::string &path, int fd) {
  struct stat named {};
  struct stat held {};
  return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &held) == 0 && named.st_dev == held.st_dev &&
         named.st_ino == held.st_ino;
}

}  // namespace

bool lock_photo(int fd, std::chrono::milliseconds wait) {
  for (std::chrono::milliseconds waited{0};;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return true;  // a file system without locks
    if (waited >= wait) break;
    std::this_thread::sleep_for(retry_pause);
    waited += retry_pause;
  }
  errno = EBUSY;
  return false;
}

LockedFile open_locked(const std::string &path, std::chrono::milliseconds wait) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + wait;
  for (int attempt = 0; attempt < reopen_attempts; ++attempt) {
    const LockedFile opened = open_for_change(path);
    if (opened.fd < 0) return opened;
    Descriptor file(opened.fd);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (!lock_photo(file.fd, std::max(left, std::chrono::milliseconds{0}))) return {-1, EBUSY};
    if (still_named(path, file.fd)) return {file.release(), 0};
  }
  return {-1, EBUSY};
}

}  // namespace vornel::files
