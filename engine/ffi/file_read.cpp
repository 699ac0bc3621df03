#include "ffi/file_read.h"

#include "base/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include <span>

namespace vornel::ffi {

std::string os_error_text(int error_number) {
  return std::string(std::strerror(error_number)) + " (os error " + std::to_string(error_number) + ")";
}

namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor &) = delete;
  FileDescriptor &operator=(const FileDescriptor &) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

CallError read_error(int error_number) { return {"read error: " + os_error_text(error_number)}; }

}  // namespace

std::optional<CallError> path_refusal(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return CallError{"invalid path: it holds a NUL character"};
  return std::nullopt;
}

Expected<ImageBytes, CallError> read_whole_file(const std::string &path) {
  if (auto refused = path_refusal(path)) return *refused;
  const files::FileForReading opened = files::open_regular_file(path);
  if (opened.not_regular()) return CallError{"read error: " + std::string(files::not_regular_file_text)};
  if (opened.fd < 0) return read_error(opened.error);
  FileDescriptor file(opened.fd);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return read_error(errno);
  if (static_cast<std::uint64_t>(info.st_size) > kMaxWholeFileBytes) return CallError{"read error: file too large"};

  // One byte more than the file holds, so that its end is seen without
  // growing the buffer (a 48 MB RAW file was read into 96 MB). The read
  // fills it front to back on this thread; the workers take the pages'
  // first touch beforehand.
  ImageBytes bytes(static_cast<std::size_t>(info.st_size) + 1);
  gpu::touch_pages_in_parallel(std::as_writable_bytes(std::span(bytes)));
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) {
      // A file that grows while it is read: keep reading, within the same
      // limit.
      if (filled > kMaxWholeFileBytes) return CallError{"read error: file too large"};
      bytes.resize(std::min<std::uint64_t>(kMaxWholeFileBytes + 1, std::max<std::size_t>(bytes.size() * 2, 65536)));
    }
    const ssize_t got = ::read(file.get(), bytes.data() + filled, bytes.size() - filled);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return read_error(errno);
    }
    filled += static_cast<std::size_t>(got);
  }
  if (filled > kMaxWholeFileBytes) return CallError{"read error: file too large"};
  bytes.resize(filled);
  return bytes;
}

}  // namespace vornel::ffi
