#include "base/unmarked_files.h"

#include "base/rewrite_mark.h"

#include <cstddef>
#include <ctime>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <utility>

namespace vornel::files {

namespace {

// What of a file's status a mark, or bytes written, move on.
struct Stamp {
  off_t size = 0;
  timespec modified{};
  timespec changed{};
};

bool operator==(const timespec &a, const timespec &b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }
bool operator==(const Stamp &a, const Stamp &b) {
  return a.size == b.size && a.modified == b.modified && a.changed == b.changed;
}

Stamp stamp_of(const struct stat &status) { return {status.st_size, status.st_mtim, status.st_ctim}; }

// Found by their numbers, which only find them: the stamp says whether the
// file is still as it was found.
using FileNumbers = std::pair<dev_t, ino_t>;

struct NumbersHash {
  std::size_t operator()(const FileNumbers &numbers) const {
    return std::hash<ino_t>()(numbers.second) ^ (std::hash<dev_t>()(numbers.first) << 1);
  }
};

struct Remembered {
  std::shared_mutex lock;
  std::unordered_map<FileNumbers, Stamp, NumbersHash> unmarked;
};

// Never destroyed: a look may still run on a pool thread while the process
// exits.
Remembered &remembered() {
  static Remembered *const one = new Remembered;
  return *one;
}

// A file system stamps a change by a clock that moves in steps: a tick of
// the kernel's coarse clock, or whole seconds (two on FAT) where a stamp
// has no fraction of one. A mark set after the look within the step of the
// change time seen would leave that time as it was: a file changed so
// lately is asked again at its next look. The step is measured by this
// computer's clock; a network file system's server whose clock runs behind
// it by more than a step leaves that window open.
bool settled_before(const timespec &changed, const timespec &looked) {
  constexpr long long second = 1'000'000'000;
  const long long step = changed.tv_nsec == 0 ? 3 * second : second / 10;
  return (looked.tv_sec - changed.tv_sec) * second + (looked.tv_nsec - changed.tv_nsec) > step;
}

}  // namespace

bool surely_unmarked_as_seen(const std::string &path, const struct stat &seen) {
  Remembered &all = remembered();
  const FileNumbers numbers{seen.st_dev, seen.st_ino};
  {
    const std::shared_lock<std::shared_mutex> hold(all.lock);
    if (const auto found = all.unmarked.find(numbers); found != all.unmarked.end() && found->second == stamp_of(seen))
      return true;
  }
  // Taken before the file is asked: a mark set after it is stamped later.
  timespec looked{};
  ::clock_gettime(CLOCK_REALTIME, &looked);
  if (!surely_unmarked(path)) return false;
  if (settled_before(seen.st_ctim, looked)) {
    const std::unique_lock<std::shared_mutex> hold(all.lock);
    all.unmarked.insert_or_assign(numbers, stamp_of(seen));
  }
  return true;
}

}  // namespace vornel::files
