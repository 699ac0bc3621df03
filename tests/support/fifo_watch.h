#pragma once

#include <atomic>
#include <filesystem>
#include <thread>

namespace vornel::test {

// A named pipe that notices readers. A reader that opens a pipe waits in
// open() until some writer comes, so a program that opens one by mistake
// stalls for ever; the watch plays that writer (it opens the pipe and
// closes it at once, which the reader sees as an empty file) and remembers
// that a reader waited. A test asks readerWaited() after the code under
// test ran: no sleeping, no time limit.
class FifoWatch {
 public:
  // Makes the pipe at `path` and starts watching it.
  explicit FifoWatch(std::filesystem::path path);
  ~FifoWatch();
  FifoWatch(const FifoWatch &) = delete;
  FifoWatch &operator=(const FifoWatch &) = delete;

  const std::filesystem::path &path() const { return path_; }
  // Whether some reader has opened the pipe since the watch began.
  bool readerWaited() const { return waited_; }

 private:
  std::filesystem::path path_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> waited_{false};
  std::thread thread_;
};

}  // namespace vornel::test
