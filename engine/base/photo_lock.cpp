#include "base/photo_lock.h"

#include <sys/file.h>

#include <cerrno>
#include <thread>

namespace vornel::files {

namespace {

constexpr std::chrono::milliseconds retry_pause{50};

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

}  // namespace vornel::files
