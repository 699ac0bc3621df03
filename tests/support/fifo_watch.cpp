/*
 * Polls a named pipe from a background thread: each non-blocking open for writing either finds a
 * reader and sets waited_, or fails at once and is tried again after 2 ms.
 */
#include "support/fifo_watch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace vornel::test {

FifoWatch::FifoWatch(std::filesystem::path path) : path_(std::move(path)) {
  if (::mkfifo(path_.c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed: " + path_.string());
  thread_ = std::thread([this] {
    while (!stop_) {
      // Succeeds only while a reader has the pipe open.
      const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        waited_ = true;
        ::close(fd);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
}

FifoWatch::~FifoWatch() {
  // Set before the join, or the loop would never end.
  stop_ = true;
  thread_.join();
}

}  // namespace vornel::test
