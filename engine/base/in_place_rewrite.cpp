#include "base/in_place_rewrite.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

namespace vornel::files {

namespace {

constexpr std::string_view backup_prefix = ".";
constexpr std::string_view backup_suffix = ".vornel-backup";
// A writer locks its backup before giving it a name where it can, and right
// after creating it where it cannot: a younger unlocked one may be a live
// writer's.
constexpr std::time_t unlocked_backup_age = 60;
// New bytes go into the file a chunk at a time, each under the registry's
// lock: a program giving its writes up waits for one chunk at most.
constexpr std::size_t chunk_size = 1 << 20;

std::string backup_path(const std::string &folder, const std::string &file) {
  return folder + "/" + std::string(backup_prefix) + file + std::string(backup_suffix);
}

bool pwrite_all(int file, const char *bytes, std::size_t size, off_t at) {
  while (size > 0) {
    const ssize_t written = ::pwrite(file, bytes, size, at);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    if (written == 0) {
      errno = ENOSPC;
      return false;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
    at += written;
  }
  return true;
}

// Reads up to `size` bytes at `at`; the count, or -1 with errno set.
ssize_t pread_some(int file, char *bytes, std::size_t size, off_t at) {
  for (;;) {
    const ssize_t got = ::pread(file, bytes, size, at);
    if (got >= 0 || errno != EINTR) return got;
  }
}

// Closes a descriptor when it goes.
struct Descriptor {
  int fd = -1;
  explicit Descriptor(int opened) : fd(opened) {}
  Descriptor(const Descriptor &) = delete;
  Descriptor &operator=(const Descriptor &) = delete;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// The old bytes of `file` in a file of their own, locked before anybody can
// open it and flushed to disk, under `path`; -1 with errno set when it cannot
// be made. It grants nobody more than the file does, and is the writer's own,
// so that only its user (or root) restores it.
int make_backup(const std::string &folder, const std::string &path, int file, mode_t mode) {
  Descriptor backup(-1);
  bool named = false;
  if (::access("/proc/self/fd", X_OK) == 0) backup.fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (backup.fd < 0) {
    backup.fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (backup.fd < 0) return -1;
    named = true;
  }
  const auto failed = [&]() {
    const int error = errno;
    if (named) ::unlink(path.c_str());
    errno = error;
    return -1;
  };
  // Another user cannot open a 0600 file; only a user of the same name could.
  if (::flock(backup.fd, LOCK_EX | LOCK_NB) != 0) return failed();
  if (!put_bytes(file, backup.fd)) return failed();
  ::fchmod(backup.fd, mode_for_copy(mode & 0777, ModeCarried{.owner = false, .group = false}));
  if (::fsync(backup.fd) != 0) return failed();
  if (!named) {
    const std::string handle = "/proc/self/fd/" + std::to_string(backup.fd);
    if (::linkat(AT_FDCWD, handle.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0) return -1;
  }
  sync_folder(folder);
  const int fd = backup.fd;
  backup.fd = -1;
  return fd;
}

// The rewrite's entry in the registry while it is there: a program giving
// its writes up may use its descriptors until then.
class Registered {
 public:
  explicit Registered(InPlaceRewrite &rewrite) : rewrite_(rewrite) {}
  Registered(const Registered &) = delete;
  Registered &operator=(const Registered &) = delete;
  ~Registered() {
    Replacements &all = replacements();
    const std::lock_guard<std::mutex> hold(all.lock);
    all.in_place.erase(&rewrite_);
  }

 private:
  InPlaceRewrite &rewrite_;
};

// Copies the new bytes from `fresh` into the file chunk by chunk; ECANCELED
// once the program has given its writes up (and put the old bytes back).
int write_chunks(InPlaceRewrite &rewrite, int fresh) {
  Replacements &all = replacements();
  std::vector<char> buffer(chunk_size);
  off_t at = 0;
  for (;;) {
    const ssize_t got = pread_some(fresh, buffer.data(), buffer.size(), at);
    if (got < 0) return errno;
    const std::lock_guard<std::mutex> hold(all.lock);
    if (all.abandoned) return ECANCELED;
    rewrite.touched = true;
    if (got == 0) return ::ftruncate(rewrite.file, at) == 0 ? 0 : errno;
    if (!pwrite_all(rewrite.file, buffer.data(), static_cast<std::size_t>(got), at)) return errno;
    at += got;
  }
}

// After a failed write, the old bytes go back from the backup; the backup
// stays when they cannot.
int put_back_after(int failed, InPlaceRewrite &rewrite) {
  Replacements &all = replacements();
  const std::lock_guard<std::mutex> hold(all.lock);
  if (all.abandoned) return ECANCELED;  // given back already
  all.in_place.erase(&rewrite);
  if (!rewrite.touched || (put_bytes(rewrite.backup, rewrite.file) && ::fsync(rewrite.file) == 0))
    ::unlink(rewrite.backup_path.c_str());
  return failed;
}

}  // namespace

bool put_bytes(int from, int to) {
  std::vector<char> buffer(chunk_size);
  off_t at = 0;
  for (;;) {
    const ssize_t got = pread_some(from, buffer.data(), buffer.size(), at);
    if (got < 0) return false;
    if (got == 0) break;
    if (!pwrite_all(to, buffer.data(), static_cast<std::size_t>(got), at)) return false;
    at += got;
  }
  return ::ftruncate(to, at) == 0;
}

std::optional<std::string> backed_up_file(std::string_view name) {
  if (name.size() <= backup_prefix.size() + backup_suffix.size() || !name.starts_with(backup_prefix) ||
      !name.ends_with(backup_suffix))
    return std::nullopt;
  return std::string(name.substr(backup_prefix.size(), name.size() - backup_prefix.size() - backup_suffix.size()));
}

int restore_leftover_backup(const std::string &folder, const std::string &file, std::time_t now) {
  const std::string path = backup_path(folder, file);
  const Descriptor backup(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  // A name at the folder's limit has no room for a backup's.
  if (backup.fd < 0) return errno == ENOENT || errno == ENAMETOOLONG ? 0 : EEXIST;
  struct stat status {};
  if (::fstat(backup.fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) return EEXIST;
  if (::flock(backup.fd, LOCK_EX | LOCK_NB) != 0) return EEXIST;  // a writer is on it
  if (now - status.st_ctim.tv_sec < unlocked_backup_age) return EEXIST;
  const Descriptor photo(::open((folder + "/" + file).c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (photo.fd < 0 || !put_bytes(backup.fd, photo.fd) || ::fsync(photo.fd) != 0) return EEXIST;
  ::unlink(path.c_str());
  sync_folder(folder);
  return EAGAIN;
}

void give_up_in_place(Replacements &all) {
  for (InPlaceRewrite *rewrite : all.in_place) {
    // Should the old bytes not go back whole, the backup stays for the next
    // start to restore.
    if (!rewrite->touched || (put_bytes(rewrite->backup, rewrite->file) && ::fsync(rewrite->file) == 0))
      ::unlink(rewrite->backup_path.c_str());
  }
  all.in_place.clear();
}

int rewrite_in_place(const std::string &target, int fresh, const FileLikeness &like, FileTimes times) {
  const std::string folder = folder_of(target);
  const std::string backup_name = std::string(backup_prefix) + name_in_folder(target) + std::string(backup_suffix);
  if (backup_name.size() > NAME_MAX) return ENAMETOOLONG;
  // Writing needs no more than what the access check allowed.
  const Descriptor file(::open(target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (file.fd < 0) return errno;
  InPlaceRewrite rewrite;
  rewrite.file = file.fd;
  rewrite.backup_path = backup_path(folder, name_in_folder(target));
  const Descriptor backup(make_backup(folder, rewrite.backup_path, file.fd, like.status.st_mode));
  if (backup.fd < 0) return errno == EACCES ? EPERM : errno;  // the folder's refusal, not the file's
  rewrite.backup = backup.fd;
  {
    Replacements &all = replacements();
    const std::lock_guard<std::mutex> hold(all.lock);
    if (all.abandoned) {
      ::unlink(rewrite.backup_path.c_str());
      return ECANCELED;
    }
    all.in_place.insert(&rewrite);
  }
  const Registered registered(rewrite);
  if (const int failed = write_chunks(rewrite, fresh); failed != 0) return put_back_after(failed, rewrite);
  if (times == FileTimes::keep) {
    const struct timespec kept[2] = {like.status.st_atim, like.status.st_mtim};
    ::futimens(file.fd, kept);
  }
  if (::fsync(file.fd) != 0) return put_back_after(errno, rewrite);
  Replacements &all = replacements();
  const std::lock_guard<std::mutex> hold(all.lock);
  if (all.abandoned) return ECANCELED;
  all.in_place.erase(&rewrite);
  ::unlink(rewrite.backup_path.c_str());
  return 0;
}

}  // namespace vornel::files
