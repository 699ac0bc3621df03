#include "ffi/export_file.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ffi/file_read.h"

namespace vornel::ffi {

namespace {

CallError os_failure(int error_number) { return {os_error_text(error_number)}; }

// The file the path finally names: links followed, the last one resolved
// against its own folder. A dangling link names its missing target.
std::string resolved_target(const std::string &path) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t length = ::readlink(current.c_str(), buffer.data(), PATH_MAX);
    if (length < 0) return current;  // not a link (or missing): the path itself
    std::string target(buffer.data(), static_cast<std::size_t>(length));
    if (target.empty() || target.front() != '/') {
      const std::size_t slash = current.rfind('/');
      target = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + target;
    }
    current = std::move(target);
  }
  return current;
}

std::string folder_of(const std::string &path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool same_file(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// New files get what open(2) would give them: 0666 less the umask.
mode_t new_file_mode() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Umask:", 0) == 0) return 0666 & ~static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  return 0644;
}

struct TemporaryFile {
  std::string path;
  int fd = -1;
  bool keep = false;
  ~TemporaryFile() {
    if (fd >= 0) ::close(fd);
    if (!keep && !path.empty()) ::unlink(path.c_str());
  }
};

bool write_all(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      if (wrote == 0) errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

}  // namespace

Expected<std::uint64_t, CallError> write_export_file(const std::string &path, std::span<const std::uint8_t> bytes,
                                                     const std::vector<std::string> &protected_files) {
  const std::string target = resolved_target(path);
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists) {
    if (S_ISDIR(existing.st_mode)) return os_failure(EISDIR);
    // Renaming over a pipe or a device would replace it with a file.
    if (!S_ISREG(existing.st_mode)) return CallError{"export target is not a regular file"};
    for (const std::string &source : protected_files) {
      struct stat photo {};
      if (::stat(source.c_str(), &photo) == 0 && same_file(existing, photo))
        return CallError{"export target is the source file of an open photo"};
    }
  }

  TemporaryFile temporary;
  // A short name of its own: the target's name may already use the whole
  // of the folder's name limit.
  temporary.path = folder_of(target) + "/.vornel-XXXXXX";
  temporary.fd = ::mkstemp(temporary.path.data());
  if (temporary.fd < 0) {
    const int error = errno;
    temporary.path.clear();
    return os_failure(error);
  }
  const mode_t mode = exists ? (existing.st_mode & 07777) : new_file_mode();
  if (::fchmod(temporary.fd, mode) != 0) return os_failure(errno);
  if (!write_all(temporary.fd, bytes)) return os_failure(errno);
  if (::fsync(temporary.fd) != 0) return os_failure(errno);
  const int fd = temporary.fd;
  temporary.fd = -1;
  if (::close(fd) != 0) return os_failure(errno);
  if (::rename(temporary.path.c_str(), target.c_str()) != 0) return os_failure(errno);
  temporary.keep = true;
  return static_cast<std::uint64_t>(bytes.size());
}

}  // namespace vornel::ffi
