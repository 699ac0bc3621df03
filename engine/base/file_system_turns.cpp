#include "base/file_system_turns.h"

#include "base/replacements_under_way.h"

#include <linux/magic.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <utility>

namespace vornel::files {

namespace {

// Giving the writes up wakes nobody here: a waiter looks again this often.
constexpr std::chrono::milliseconds abandon_check{50};

// Kernel file systems of disks that give a file one inode number under
// every name, keep it while mounted, and lock the file itself whichever name
// it was opened by.
constexpr unsigned long names_kept_together[] = {EXT4_SUPER_MAGIC, BTRFS_SUPER_MAGIC, XFS_SUPER_MAGIC, TMPFS_MAGIC,
                                                 F2FS_SUPER_MAGIC};

struct Turns {
  std::mutex lock;  // never held across a call on a file
  std::condition_variable freed;
  std::set<dev_t> held;
};

// Never destroyed: a writer thread may still run while the process exits.
Turns &turns() {
  static Turns *const all = new Turns;
  return *all;
}

}  // namespace

bool names_told_apart(const struct statfs &system) {
  const auto type = static_cast<unsigned long>(system.f_type);
  if (type == FUSE_SUPER_MAGIC) return true;
  if (std::find(std::begin(names_kept_together), std::end(names_kept_together), type) != std::end(names_kept_together))
    return false;
  return system.f_fsid.__val[0] == 0 && system.f_fsid.__val[1] == 0;
}

bool names_told_apart_at(const std::string &path) {
  struct statfs system {};
  return ::statfs(path.c_str(), &system) == 0 && names_told_apart(system);
}

FileSystemTurn::FileSystemTurn(FileSystemTurn &&other) noexcept : device_(std::exchange(other.device_, {})) {}

FileSystemTurn &FileSystemTurn::operator=(FileSystemTurn &&other) noexcept {
  if (this != &other) {
    release();
    device_ = std::exchange(other.device_, {});
  }
  return *this;
}

FileSystemTurn::~FileSystemTurn() { release(); }

void FileSystemTurn::release() {
  if (!device_) return;
  Turns &all = turns();
  {
    const std::lock_guard<std::mutex> hold(all.lock);
    all.held.erase(*device_);
  }
  all.freed.notify_all();
  device_.reset();
}

bool FileSystemTurn::covers(int fd) const {
  struct statfs system {};
  // A file that cannot be looked at fails its change's own calls next. One
  // on a file system that tells names together needs no turn, and is asked
  // nothing more: a change of a photo costs no more there.
  if (::fstatfs(fd, &system) != 0 || !names_told_apart(system)) return true;
  struct statx status {};
  // Asked of the file system itself, not of what the kernel keeps of this
  // name: the size it kept from before another name's change (for a second,
  // on FUSE) would have the change read the file cut at the old size, and
  // the count of names it kept from before a link was made would have a file
  // with two names replaced as if it had one. What it tells now is what the
  // change's own stat of the file tells next.
  constexpr int afresh = AT_EMPTY_PATH | AT_STATX_FORCE_SYNC;
  // The device is told as the turn was taken by (stat), so that both speak
  // of one numbering.
  struct stat held {};
  if (::statx(fd, "", afresh, STATX_SIZE | STATX_NLINK, &status) != 0 || ::fstat(fd, &held) != 0) return true;
  return device_ == held.st_dev;
}

TurnTaken take_file_system_turn(const std::string &path) {
  struct stat status {};
  struct statfs system {};
  if (::stat(path.c_str(), &status) != 0 || ::statfs(path.c_str(), &system) != 0 || !names_told_apart(system))
    return {};
  Turns &all = turns();
  std::unique_lock<std::mutex> hold(all.lock);
  while (all.held.contains(status.st_dev)) {
    if (replacements_abandoned()) return {{}, ECANCELED};
    all.freed.wait_for(hold, abandon_check);
  }
  all.held.insert(status.st_dev);
  return {FileSystemTurn(status.st_dev), 0};
}

}  // namespace vornel::files
