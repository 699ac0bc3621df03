#include "base/photo_lock.h"

#include "base/file_writing.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>

namespace vornel::files {

namespace {

constexpr std::chrono::milliseconds retry_pause{50};

std::atomic<std::chrono::milliseconds::rep> lock_wait{std::chrono::milliseconds{std::chrono::seconds{5}}.count()};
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

// Tries to lock the whole file open as `fd` once: a write lock where it is
// open for writing, else a read lock, which keeps writers out while the file
// is looked at. A write lock can only be had through a descriptor that may
// write the file, so a user who may only read it cannot pass for a writer.
// 0 once it is locked, EWOULDBLOCK while somebody holds it, or the errno of
// a file system that cannot lock files.
int try_lock(int fd) {
  struct flock lock {};
  const int access = ::fcntl(fd, F_GETFL);
  lock.l_type = access >= 0 && (access & O_ACCMODE) != O_RDONLY ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;
  for (;;) {
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return 0;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EACCES ? EWOULDBLOCK : errno;
  }
}

// Whether the lock that keeps `fd` from being locked is a writer's of ours:
// a lock of the whole file for writing, held through an open file rather
// than by a process (which is how every writer here locks its file). A read
// lock, a lock of a part of the file, or a process's lock is another
// program's.
bool held_by_a_writer(int fd) {
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_GETLK, &probe) != 0) return true;
  return probe.l_type != F_RDLCK && probe.l_pid == -1 && probe.l_start == 0 && probe.l_len == 0;
}

// Whether `path` still names the file open as `fd`.
bool still_named(const std::string &path, int fd) {
  struct stat named {};
  struct stat held {};
  return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &held) == 0 && named.st_dev == held.st_dev &&
         named.st_ino == held.st_ino;
}

}  // namespace

std::chrono::milliseconds photo_lock_wait() { return std::chrono::milliseconds{lock_wait.load()}; }

void set_photo_lock_wait(std::chrono::milliseconds wait) { lock_wait = wait.count(); }

bool lock_photo(int fd, std::chrono::milliseconds wait) {
  for (std::chrono::milliseconds waited{0};;) {
    const int locked = try_lock(fd);
    if (locked != EWOULDBLOCK) return true;  // locked, or a file system without locks
    if (waited >= wait) break;
    std::this_thread::sleep_for(std::min(retry_pause, wait - waited));
    waited += retry_pause;
  }
  errno = held_by_a_writer(fd) ? EBUSY : ETXTBSY;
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
    if (!lock_photo(file.fd, std::max(left, std::chrono::milliseconds{0}))) return {-1, errno};
    if (still_named(path, file.fd)) return {file.release(), 0};
  }
  return {-1, EBUSY};
}

}  // namespace vornel::files
