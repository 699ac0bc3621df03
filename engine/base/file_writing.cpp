#include "base/file_writing.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>
#include <utility>
#include <vector>

namespace vornel::files {

namespace {

constexpr std::string_view unique_prefix = ".vornel-";
constexpr std::size_t unique_length = 16;
constexpr std::string_view unique_alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::string_view temporary_suffix = ".tmp";
// Bytes move a chunk at a time: a copy asked to stop stops within one.
constexpr std::size_t chunk_size = 1 << 20;
// A writer's new file may be locked for a moment by a sweep looking at it;
// one locked for longer is somebody else's doing, and another name is taken
// rather than waiting on them.
constexpr int lock_attempts = 20;
constexpr std::chrono::milliseconds lock_retry_pause{50};
constexpr int name_attempts = 16;

// Locks the writer's own new file without waiting on anybody: a sweep holds
// its lock only for a moment. false when it stays locked; true where the
// file system cannot lock files at all, whose sweeps go by age alone.
bool lock_new_file(int file) {
  for (int attempt = 0; attempt < lock_attempts; ++attempt) {
    if (::flock(file, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return true;
    std::this_thread::sleep_for(lock_retry_pause);
  }
  return false;
}

// Gives the unnamed file open as `fd` the name `path`, which nothing may
// hold yet.
bool link_unnamed(int fd, const std::string &path) {
  const std::string handle = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, handle.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Gives the named file `from` the name `to` as well as its own, where
// nothing holds `to` yet; a file system without hard links renames it
// without replacing anything instead.
bool link_named(const std::string &from, const std::string &to) {
  if (::link(from.c_str(), to.c_str()) == 0) return true;
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS && errno != EMLINK) return false;
  const int refused = errno;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EINVAL || errno == ENOSYS) errno = refused;  // no such rename either
  return false;
}

}  // namespace

bool rename_unless_taken(int folder, const std::string &from, const std::string &to) {
  if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) != 0) return false;
  return ::unlinkat(folder, from.c_str(), 0) == 0;
}

bool write_all(int file, const void *bytes, std::size_t size, std::optional<off_t> at) {
  const auto *next = static_cast<const unsigned char *>(bytes);
  while (size > 0) {
    const ssize_t written = at ? ::pwrite(file, next, size, *at) : ::write(file, next, size);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    if (written == 0) {
      errno = ENOSPC;
      return false;
    }
    next += written;
    size -= static_cast<std::size_t>(written);
    if (at) *at += written;
  }
  return true;
}

int last_failure() { return errno != 0 ? errno : EIO; }

int folder_failure() {
  const int error = last_failure();
  return error == EACCES ? EPERM : error;
}

ssize_t read_some(int file, void *bytes, std::size_t size, off_t at) {
  for (;;) {
    const ssize_t got = ::pread(file, bytes, size, at);
    if (got >= 0 || errno != EINTR) return got;
  }
}

off_t copy_bytes(int from, off_t from_at, int to, off_t to_at,
                 const std::function<bool(std::string_view chunk)> &go_on) {
  std::vector<char> buffer(chunk_size);
  off_t copied = 0;
  for (;;) {
    const ssize_t got = read_some(from, buffer.data(), buffer.size(), from_at + copied);
    if (got < 0) return -1;
    if (got == 0) return copied;
    if (go_on && !go_on({buffer.data(), static_cast<std::size_t>(got)})) {
      errno = ECANCELED;
      return -1;
    }
    if (!write_all(to, buffer.data(), static_cast<std::size_t>(got), to_at + copied)) return -1;
    copied += got;
  }
}

std::string folder_of(const std::string &path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_in_folder(const std::string &path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool open_for_reading_and_writing(int fd) {
  const int access = ::fcntl(fd, F_GETFL);
  return access >= 0 && (access & O_ACCMODE) == O_RDWR;
}

bool sync_folder(const std::string &folder) {
  const Descriptor opened(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return opened.fd >= 0 && ::fsync(opened.fd) == 0;
}

std::string unique_entry_name(std::string_view suffix) {
  thread_local std::mt19937_64 random(std::random_device{}());
  std::uniform_int_distribution<std::size_t> pick(0, unique_alphabet.size() - 1);
  std::string name(unique_prefix);
  for (std::size_t i = 0; i < unique_length; ++i) name += unique_alphabet[pick(random)];
  return name += suffix;
}

bool unique_entry_name_matches(std::string_view name, std::string_view suffix) {
  if (name.size() != unique_prefix.size() + unique_length + suffix.size()) return false;
  if (!name.starts_with(unique_prefix) || !name.ends_with(suffix)) return false;
  return name.substr(unique_prefix.size(), unique_length).find_first_not_of(unique_alphabet) == std::string_view::npos;
}

bool temporary_name_matches(std::string_view name) { return unique_entry_name_matches(name, temporary_suffix); }

bool named_temporaries_forced() { return std::getenv("VORNEL_NAMED_TEMPORARIES") != nullptr; }

Descriptor::~Descriptor() {
  if (fd >= 0) ::close(fd);
}

int Descriptor::release() { return std::exchange(fd, -1); }

Temporary::~Temporary() {
  if (!path_.empty()) ::unlink(path_.c_str());
  if (fd_ >= 0) ::close(fd_);
}

bool Temporary::open(const std::string &folder, mode_t mode) {
  folder_ = folder;
  // An unnamed file is given its name through /proc; without it, or without
  // unnamed files in this file system, the file is named from the start.
  if (!named_temporaries_forced() && ::access("/proc/self/fd", X_OK) == 0) {
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    // Nobody else can open a file without a name: the lock cannot be held.
    if (fd_ >= 0) return lock_new_file(fd_);
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
  }
  for (int attempt = 0; attempt < name_attempts; ++attempt) {
    const std::string path = folder + "/" + unique_entry_name(temporary_suffix);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return false;
    if (lock_new_file(fd)) {
      fd_ = fd;
      path_ = path;
      return true;
    }
    ::unlink(path.c_str());
    ::close(fd);
  }
  errno = EBUSY;
  return false;
}

bool Temporary::name_as(const std::string &path) {
  if (path_.empty()) return link_unnamed(fd_, path);
  if (!link_named(path_, path)) return false;
  // Renamed where it could not be linked: its temporary name is gone.
  if (::unlink(path_.c_str()) != 0 && errno != ENOENT) return false;
  path_.clear();
  return true;
}

bool Temporary::put_over(const std::string &target) {
  // No call puts an unnamed file in an existing name's place: it takes a
  // temporary name first.
  for (int attempt = 0; path_.empty() && attempt < name_attempts; ++attempt) {
    const std::string path = folder_ + "/" + unique_entry_name(temporary_suffix);
    if (link_unnamed(fd_, path)) path_ = path;
    if (path_.empty() && errno != EEXIST) return false;
  }
  if (path_.empty() || ::rename(path_.c_str(), target.c_str()) != 0) return false;
  path_.clear();
  return true;
}

int Temporary::release() { return std::exchange(fd_, -1); }

}  // namespace vornel::files
