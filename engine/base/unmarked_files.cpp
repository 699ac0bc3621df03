#include "base/unmarked_files.h"

#include "base/rewrite_mark.h"

#include <ctime>

namespace vornel::files {

namespace {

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

Unmarked unmarked_as_seen(const std::string &path, const struct stat &seen) {
  // Taken before the file is asked: a mark set after it is stamped later.
  timespec looked{};
  ::clock_gettime(CLOCK_REALTIME, &looked);
  if (!surely_unmarked(path)) return Unmarked::no;
  return settled_before(seen.st_ctim, looked) ? Unmarked::while_unchanged : Unmarked::now;
}

}  // namespace vornel::files
