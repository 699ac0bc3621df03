#include "base/file_replacement.h"

#include "base/file_likeness.h"
#include "base/in_place_rewrite.h"
#include "base/regular_file.h"
#include "base/replacements_under_way.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <climits>
#include <mutex>
#include <cstdlib>
#include <random>
#include <thread>
#include <unordered_map>
#include <vector>

namespace vornel::files {

Replacements &replacements() {
  static Replacements *const all = new Replacements;
  return *all;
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

void sync_folder(const std::string &folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

namespace {

// What becomes of a file the target's name already holds: a replacement
// replaces it, a copy is refused.
enum class Existing { replace, refuse };

constexpr std::string_view temporary_prefix = ".vornel-";
constexpr std::string_view temporary_suffix = ".tmp";
constexpr std::size_t temporary_unique_length = 16;
constexpr std::string_view temporary_alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
// A writer locks its file right after creating it; a younger file may be one
// it has not locked yet.
constexpr std::time_t unlocked_leftover_age = 60;
// Where nothing can be locked, age alone tells: no write takes an hour
// without touching its file.
constexpr std::time_t unlockable_leftover_age = 3600;
// A writer's new temporary may be locked for a moment by a sweep looking at
// it; one locked for longer is somebody else's doing, and another name is
// taken rather than waiting on them.
constexpr int lock_attempts = 20;
constexpr std::chrono::milliseconds lock_retry_pause{50};
// Leftovers come only from writers killed meanwhile: a folder written to all
// day is looked through again now and then, not at every write (reading a
// folder of tens of thousands of photos costs more than the write itself).
constexpr std::chrono::hours sweep_interval{1};

// The file the path finally names: links followed, a relative one resolved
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

// A short name of its own: the target's name may already use the whole of
// the folder's name limit.
std::string temporary_path(const std::string &folder) {
  // Unique enough to rarely meet a name taken; the callers try again when
  // they do.
  thread_local std::mt19937_64 random(std::random_device{}());
  std::uniform_int_distribution<std::size_t> pick(0, temporary_alphabet.size() - 1);
  std::string name(temporary_prefix);
  for (std::size_t i = 0; i < temporary_unique_length; ++i) name += temporary_alphabet[pick(random)];
  name += temporary_suffix;
  return folder + "/" + name;
}

// The file being written: unnamed until it is whole (`path` empty), or named
// where the file system has no unnamed files. Closing it releases its lock;
// a name it still holds when it goes is removed, unless the program gave the
// replacement up and removed it already.
struct Temporary {
  int fd = -1;
  std::string path;

  Temporary() = default;
  Temporary(const Temporary &) = delete;
  Temporary &operator=(const Temporary &) = delete;
  ~Temporary() {
    if (!path.empty()) {
      Replacements &all = replacements();
      const std::lock_guard<std::mutex> hold(all.lock);
      if (all.named.erase(path) != 0) ::unlink(path.c_str());
    }
    if (fd >= 0) ::close(fd);
  }

  // Takes `name`, which the file now has; false when the program gave its
  // writes up meanwhile, and the name is gone again.
  bool named(const std::string &name) {
    Replacements &all = replacements();
    const std::lock_guard<std::mutex> hold(all.lock);
    if (all.abandoned) {
      ::unlink(name.c_str());
      errno = ECANCELED;
      return false;
    }
    all.named.insert(name);
    path = name;
    return true;
  }

  // Puts the named file in place of `target` (Existing::replace), or gives
  // it the target's name only when nothing holds it (EEXIST otherwise); it
  // holds no name of its own after that.
  bool put_in_place(const std::string &target, Existing existing) {
    Replacements &all = replacements();
    const std::lock_guard<std::mutex> hold(all.lock);
    if (all.abandoned) {
      errno = ECANCELED;
      return false;
    }
    if (existing == Existing::replace ? ::rename(path.c_str(), target.c_str()) != 0
                                      : ::link(path.c_str(), target.c_str()) != 0)
      return false;
    if (existing == Existing::refuse) ::unlink(path.c_str());
    all.named.erase(path);
    path.clear();
    return true;
  }
};

// Whether the writer is to use named temporaries even where the folder
// takes unnamed ones: the path of file systems without them, for the tests
// and for checking that path by hand on an ordinary disk.
bool named_temporaries_forced() { return std::getenv("VORNEL_NAMED_TEMPORARIES") != nullptr; }

// Locks the writer's own new file without waiting on anybody: a sweep holds
// its lock only for a moment; false when it stays locked.
bool lock_new_file(int file) {
  for (int attempt = 0; attempt < lock_attempts; ++attempt) {
    if (::flock(file, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    // Where the file system cannot lock files, the sweeps go by age alone.
    if (errno != EWOULDBLOCK) return true;
    std::this_thread::sleep_for(lock_retry_pause);
  }
  return false;
}

// Creates a named temporary in `folder` with `mode`, locked; another name is
// taken where one is already there or is held locked by somebody else.
bool open_named_temporary(const std::string &folder, Temporary &temporary, mode_t mode) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string path = temporary_path(folder);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return false;
    if (lock_new_file(fd)) {
      temporary.fd = fd;
      return temporary.named(path);
    }
    ::unlink(path.c_str());
    ::close(fd);
  }
  errno = EBUSY;
  return false;
}

// An unnamed file is given its name through /proc; without it, or without
// unnamed files in this file system, the file is named from the start. It
// is open for reading too: a rewrite in place copies from it. `mode` is what
// it is created with: only its writer may read the new bytes of a file that
// is to be like an existing one until it is.
bool open_temporary(const std::string &folder, Temporary &temporary, mode_t mode) {
  if (!named_temporaries_forced() && ::access("/proc/self/fd", X_OK) == 0) {
    temporary.fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
    // Nobody else can open a file without a name: the lock cannot be held.
    if (temporary.fd >= 0) return ::flock(temporary.fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return false;
  }
  return open_named_temporary(folder, temporary, mode);
}

// Gives the unnamed file a name that nothing holds yet (EEXIST otherwise).
bool link_unnamed(int fd, const std::string &path) {
  const std::string handle = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, handle.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Gives the finished unnamed file a temporary name, which the caller renames
// over the target at once: no call puts an unnamed file in an existing
// name's place.
bool name_temporary(const std::string &folder, Temporary &temporary) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string path = temporary_path(folder);
    if (link_unnamed(temporary.fd, path)) return temporary.named(path);
    if (errno != EEXIST) return false;
  }
  return false;
}

// Gives the unnamed file the target's name, unless the program has given
// its writes up (ECANCELED).
bool create_target(int fd, const std::string &target) {
  Replacements &all = replacements();
  const std::lock_guard<std::mutex> hold(all.lock);
  if (all.abandoned) {
    errno = ECANCELED;
    return false;
  }
  return link_unnamed(fd, target);
}

bool abandoned(int file, const struct stat &status, std::time_t now) {
  if (status.st_uid != ::geteuid()) return false;
  const std::time_t age = now - status.st_ctim.tv_sec;
  if (::flock(file, LOCK_EX | LOCK_NB) == 0) return age >= unlocked_leftover_age;
  if (errno == EWOULDBLOCK) return false;  // a writer is on it
  return age >= unlockable_leftover_age;
}

// What failed, as errno tells it; a writer that failed without saying why
// still failed.
int failure() { return errno != 0 ? errno : EIO; }

// What failed in the folder: a refusal there is EPERM, as a sticky folder's
// is, so that it tells apart from the file's own (EACCES).
int folder_failure() {
  const int error = failure();
  return error == EACCES ? EPERM : error;
}

void remove_if_abandoned(int folder, const char *name, std::time_t now) {
  const int file = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (file < 0) return;
  struct stat status {};
  struct stat named {};
  // The name must still be the file looked at when it goes.
  if (::fstat(file, &status) == 0 && S_ISREG(status.st_mode) && abandoned(file, status, now) &&
      ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == status.st_dev &&
      named.st_ino == status.st_ino)
    ::unlinkat(folder, name, 0);
  ::close(file);
}

// Whether a write into `folder` looks through it for leftovers: the first
// one of this process does, and the first after each sweep_interval. Writes
// run on several threads; one of them sweeps.
bool sweep_due(const std::string &folder) {
  using Clock = std::chrono::steady_clock;
  struct Sweeps {
    std::mutex lock;
    std::unordered_map<std::string, Clock::time_point> last;
  };
  // Never destroyed: a writer thread may still run while the process exits.
  static Sweeps *const sweeps = new Sweeps;
  const Clock::time_point now = Clock::now();
  const std::lock_guard<std::mutex> hold(sweeps->lock);
  // Only the folders written to lately are kept.
  std::erase_if(sweeps->last, [now](const auto &sweep) { return now - sweep.second >= sweep_interval; });
  return sweeps->last.emplace(folder, now).second;
}

// Whether the process may give files away (CAP_CHOWN), as root ordinarily
// may; where /proc cannot tell, being root is taken for it.
bool may_give_files_away() {
  std::FILE *status = std::fopen("/proc/self/status", "re");
  if (status == nullptr) return ::geteuid() == 0;
  unsigned long long effective = ::geteuid() == 0 ? 1 : 0;
  char line[256];
  while (std::fgets(line, sizeof line, status) != nullptr)
    if (std::sscanf(line, "CapEff: %llx", &effective) == 1) break;
  std::fclose(status);
  return (effective & 1) != 0;  // CAP_CHOWN is capability 0
}

// Whether a new file can be given the owner and group of `old`: only a
// process that may give files away gives one to another user, and a user
// only gives it a group of their own. Where it cannot, a new file renamed
// over the old one would take it from its owner or group.
bool keeps_owner(const struct stat &old) {
  if (may_give_files_away()) return true;
  if (old.st_uid != ::geteuid()) return false;
  if (old.st_gid == ::getegid()) return true;
  const int count = ::getgroups(0, nullptr);
  std::vector<gid_t> groups(static_cast<std::size_t>(std::max(count, 0)));
  if (count > 0 && ::getgroups(count, groups.data()) < 0) return false;
  return std::find(groups.begin(), groups.end(), old.st_gid) != groups.end();
}

// Writes the file named `target` (not a link) in one step. `like`: the file
// the new one is to be like in all but its bytes, the target itself when it
// exists; nothing for a new file.
int put_file(const std::string &target, const ContentWriter &write, const std::optional<FileLikeness> &like,
             FileTimes times, Existing existing) {
  const std::string folder = folder_of(target);
  if (sweep_due(folder)) remove_leftover_temporaries(folder);
  // A rewrite killed half way left the file damaged: its old bytes go back
  // before anything is written from what it holds now.
  if (const int left = restore_leftover_backup(folder, name_in_folder(target), std::time(nullptr)); left != 0)
    return left;

  Temporary temporary;
  if (!open_temporary(folder, temporary, like ? 0600 : 0666)) return folder_failure();
  const bool replacing = like && existing == Existing::replace;
  const bool in_place = replacing && (like->status.st_nlink > 1 || !keeps_owner(like->status));
  errno = 0;
  if (!write(temporary.fd)) return failure();
  if (in_place) return rewrite_in_place(target, temporary.fd, *like, times);
  if (like) {
    // After the last write, which would clear a set-user bit and renew the
    // times; failing to carry any of it over is no reason to lose the bytes.
    take_likeness(temporary.fd, *like);
    if (times == FileTimes::keep) {
      const struct timespec kept[2] = {like->status.st_atim, like->status.st_mtim};
      ::futimens(temporary.fd, kept);
    }
  }
  if (::fsync(temporary.fd) != 0) return failure();
  // A new file takes its own name at once, so nothing else ever shows; one
  // made by someone else meanwhile is replaced as any existing file, unless
  // this is a copy.
  if (temporary.path.empty() && !replacing) {
    if (create_target(temporary.fd, target)) {
      sync_folder(folder);
      return 0;
    }
    if (errno != EEXIST || existing == Existing::refuse) return folder_failure();
  }
  if (temporary.path.empty() && !name_temporary(folder, temporary)) return folder_failure();
  if (!temporary.put_in_place(target, existing)) return folder_failure();
  sync_folder(folder);
  return 0;
}

}  // namespace

bool temporary_name_matches(std::string_view name) {
  if (name.size() != temporary_prefix.size() + temporary_unique_length + temporary_suffix.size()) return false;
  if (!name.starts_with(temporary_prefix) || !name.ends_with(temporary_suffix)) return false;
  const std::string_view unique = name.substr(temporary_prefix.size(), temporary_unique_length);
  return unique.find_first_not_of(temporary_alphabet) == std::string_view::npos;
}

void remove_leftover_temporaries(const std::string &folder, std::time_t now) {
  DIR *listing = ::opendir(folder.c_str());
  if (listing == nullptr) return;
  std::vector<std::string> backed_up;
  while (const dirent *entry = ::readdir(listing)) {
    if (temporary_name_matches(entry->d_name)) remove_if_abandoned(::dirfd(listing), entry->d_name, now);
    if (std::optional<std::string> file = backed_up_file(entry->d_name)) backed_up.push_back(std::move(*file));
  }
  ::closedir(listing);
  for (const std::string &file : backed_up) restore_leftover_backup(folder, file, now);
}

bool write_all(int file, const void *bytes, std::size_t size) {
  const auto *next = static_cast<const unsigned char *>(bytes);
  while (size > 0) {
    const ssize_t written = ::write(file, next, size);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    if (written == 0) {
      errno = ENOSPC;
      return false;
    }
    next += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

void abandon_replacements() {
  Replacements &all = replacements();
  const std::lock_guard<std::mutex> hold(all.lock);
  all.abandoned = true;
  for (const std::string &name : all.named) ::unlink(name.c_str());
  all.named.clear();
  give_up_in_place(all);
}

std::optional<std::string_view> refusal_text(int answer) {
  if (answer == EACCES) return "Vornel isn’t allowed to write this file";
  if (answer == EPERM) return "Vornel isn’t allowed to write in its folder";
  return std::nullopt;
}

int replace_file(const std::string &path, const ContentWriter &write, FileTimes times) {
  const std::string target = resolved_target(path);
  const Expected<std::optional<FileLikeness>, int> like = likeness_at(target);
  if (!like) return like.error();
  // As a write in place would be: by the effective user, its access list
  // and root's privilege counted.
  if (*like && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return errno;
  return put_file(target, write, *like, times, Existing::replace);
}

int copy_file(const std::string &source, const std::string &destination) {
  const FileForReading opened = open_regular_file(source);
  if (opened.not_regular()) return EINVAL;
  if (opened.fd < 0) return opened.error;
  const int from = opened.fd;
  const int failed = put_file(
      resolved_target(destination), [from](int file) { return put_bytes(from, file); }, likeness_of(from),
      FileTimes::keep, Existing::refuse);
  ::close(from);
  return failed;
}

}  // namespace vornel::files
