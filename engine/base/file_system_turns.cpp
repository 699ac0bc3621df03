#include "base/file_system_turns.h"

#include "base/replacements_under_way.h"

#include <linux/magic.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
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
  // Set once a file system that tells names apart is met, and never unset:
  // from then on no number tells which changes are of one file. Read by
  // every change, which is all such a program pays.
  std::atomic<bool> met{false};
  // The changes under way that began before, each with its place.
  std::atomic<int> places{0};
  std::mutex lock;  // never held across a call on a file
  std::condition_variable freed;
  bool one_turn_held = false;
};

// Never destroyed: a writer thread may still run while the process exits.
Turns &turns() {
  static Turns *const all = new Turns;
  return *all;
}

// Gives a change's place up; the last of them lets in the one turn's waiter.
void give_place_up(Turns &all) {
  if (all.places.fetch_sub(1) != 1 || !all.met) return;
  // Taken, so that a waiter between its look at the places and its wait is
  // not missed.
  { const std::lock_guard<std::mutex> hold(all.lock); }
  all.freed.notify_all();
}

// Waits for the one turn, once every change under way with a place is done,
// and takes it; false once the program gave its writes up.
bool took_the_one_turn(Turns &all) {
  std::unique_lock<std::mutex> hold(all.lock);
  while (all.one_turn_held || all.places > 0) {
    if (replacements_abandoned()) return false;
    all.freed.wait_for(hold, abandon_check);
  }
  all.one_turn_held = true;
  return true;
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

FileSystemTurn::FileSystemTurn(FileSystemTurn &&other) noexcept : held_(std::exchange(other.held_, Held::nothing)) {}

FileSystemTurn &FileSystemTurn::operator=(FileSystemTurn &&other) noexcept {
  if (this != &other) {
    release();
    held_ = std::exchange(other.held_, Held::nothing);
  }
  return *this;
}

FileSystemTurn::~FileSystemTurn() { release(); }

void FileSystemTurn::release() {
  Turns &all = turns();
  if (held_ == Held::place) give_place_up(all);
  if (held_ == Held::one_turn) {
    {
      const std::lock_guard<std::mutex> hold(all.lock);
      all.one_turn_held = false;
    }
    all.freed.notify_all();
  }
  held_ = Held::nothing;
}

bool FileSystemTurn::covers(int fd) const {
  if (held_ == Held::nothing) return false;
  struct statfs system {};
  // A file that cannot be looked at fails its change's own calls next. One
  // on a file system that tells names together needs no more than a place,
  // and is asked nothing more: a change of a photo costs no more there.
  if (::fstatfs(fd, &system) != 0 || !names_told_apart(system)) return true;
  if (held_ != Held::one_turn) return false;
  struct statx status {};
  // Asked of the file system itself, not of what the kernel keeps of this
  // name: the size it kept from before another name's change (for a second,
  // on FUSE) would have the change read the file cut at the old size, and
  // the count of names it kept from before a link was made would have a file
  // with two names replaced as if it had one. What it tells now is what the
  // change's own stat of the file tells next.
  constexpr int afresh = AT_EMPTY_PATH | AT_STATX_FORCE_SYNC;
  ::statx(fd, "", afresh, STATX_SIZE | STATX_NLINK, &status);
  return true;
}

TurnTaken take_file_system_turn(const std::string &path) {
  Turns &all = turns();
  if (!all.met) {
    struct statfs system {};
    if (::statfs(path.c_str(), &system) != 0) return {};
    if (!names_told_apart(system)) {
      // Taken before `met` is read again, as the first to need the one turn
      // sets it before it reads the places: one of the two sees the other.
      ++all.places;
      if (!all.met) return {FileSystemTurn(FileSystemTurn::Held::place), 0};
      give_place_up(all);
    }
    all.met = true;
  }
  if (!took_the_one_turn(all)) return {{}, ECANCELED};
  return {FileSystemTurn(FileSystemTurn::Held::one_turn), 0};
}

}  // namespace vornel::files
