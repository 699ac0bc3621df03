#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>

namespace vornel::test {

// While it lives, no file this process writes can grow beyond `bytes`: the
// write that crosses the limit is cut short and the next one fails, as on a
// full disk, on every thread and without a disk to fill. The signal the
// system sends with the failure is ignored meanwhile.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(off_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit &) = delete;
  FileSizeLimit &operator=(const FileSizeLimit &) = delete;

 private:
  rlimit previousLimit_{};
  struct sigaction previousAction_ {};
};

}  // namespace vornel::test
