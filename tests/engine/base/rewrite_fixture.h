#pragma once

// What the tests of rewrites in place share: the photo's two sizes of bytes,
// its backups, and writers killed or failed at a chosen system call.

#include "base/backup_file.h"
#include "base/file_replacement.h"
#include "base/file_writing.h"
#include "base/photo_lock.h"

#include "support/test_paths.h"
#include "system_call_seam.h"
#include "writer_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vornel::test {

// Three chunks of a rewrite in place, old and new of different lengths.
inline const std::string &old_photo() {
  static const std::string bytes = "old " + std::string(3 << 20, 'o');
  return bytes;
}
inline const std::string &new_photo() {
  static const std::string bytes = "new " + std::string((3 << 20) + 5000, 'n');
  return bytes;
}
inline const std::string &shorter_new_photo() {
  static const std::string bytes = "new " + std::string((2 << 20) + 5000, 'n');
  return bytes;
}

inline struct stat status_of_fd(int fd) {
  struct stat status {};
  ::fstat(fd, &status);
  return status;
}

inline ino_t inode_at(const std::filesystem::path &path) {
  struct stat status {};
  ::lstat(path.c_str(), &status);
  return status.st_ino;
}

inline std::vector<std::string> backups_in(const std::filesystem::path &folder) {
  std::vector<std::string> names;
  for (const std::string &name : folder_entries(folder))
    if (files::backup_name_matches(name)) names.push_back(name);
  return names;
}

inline constexpr const char *mark_attribute = "user.vornel.rewrite";

// Whether the photo carries the mark of a rewrite in place under way.
inline bool marked(const std::filesystem::path &path) {
  return ::getxattr(path.c_str(), mark_attribute, nullptr, 0) >= 0;
}

// What a look at the photo answers (cut_short_rewrite_of), handed the
// status its reader takes first, as a library looks at its photos.
inline int looked_at(const std::filesystem::path &path) {
  struct stat seen {};
  if (::stat(path.c_str(), &seen) != 0) return 0;
  return files::cut_short_rewrite_of(path.string(), seen).refused;
}

// A photo of the old bytes in a folder of its own, and a second name of it
// in another, the two made anew for `name`.
struct LinkedPhoto {
  std::filesystem::path folder;
  std::filesystem::path other_folder;
  std::filesystem::path photo;
  std::filesystem::path link;
};
inline LinkedPhoto linked_photo(const std::string &name) {
  LinkedPhoto made{scratch_dir(name.c_str()), scratch_dir((name + "'s link").c_str()), {}, {}};
  made.photo = made.folder / "IMG_0042.JPG";
  made.link = made.other_folder / "Best of 2026.jpg";
  write_text(made.photo, old_photo());
  std::filesystem::create_hard_link(made.photo, made.link);
  return made;
}

// The bytes of the open file, from its start to its end.
inline std::string read_descriptor(int fd) {
  std::string bytes;
  char chunk[1 << 16];
  for (ssize_t got; (got = files::read_some(fd, chunk, sizeof chunk, static_cast<off_t>(bytes.size()))) > 0;)
    bytes.append(chunk, static_cast<std::size_t>(got));
  return bytes;
}

// A change that adds `mark` to what it reads, with its own copy of the new
// bytes.
inline files::ContentChanger adding(std::string mark) {
  return [mark = std::move(mark)](int file) {
    std::string bytes = read_descriptor(file) + mark;
    return files::ContentChange{
        [bytes = std::move(bytes)](int fresh) { return files::write_all(fresh, bytes.data(), bytes.size()); }};
  };
}

// Runs `work` in a child process with `hook` at the system's calls; whether
// the child was killed (the hook kills it at the step it stands for). The
// child copies no other thread's lock (child_status).
inline bool killed_during(const SystemCallHook &hook, const std::function<void()> &work) {
  const int status = child_status([&] {
    set_system_call_hook(hook);
    work();
    ::_exit(0);
  });
  return status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// A hook that kills the process at the `nth` write at an offset into a file
// that `chosen` picks by its status.
inline SystemCallHook kill_at_positional_write(std::function<bool(const struct stat &)> chosen, int nth) {
  auto count = std::make_shared<std::atomic<int>>(0);
  return [chosen = std::move(chosen), nth, count](SystemCall call, int fd, const char *) {
    if (call == SystemCall::pwrite && chosen(status_of_fd(fd)) && ++*count == nth) ::kill(::getpid(), SIGKILL);
    return true;
  };
}

// Locks the whole of the open file as its writers here do (an open file
// description's lock) with `type` (F_WRLCK, F_RDLCK), or, with `length`, a
// part of it; with `command` F_SETLK, as a process's own lock. Whether it
// is locked.
inline bool hold_lock(int fd, short type, off_t length = 0, int command = F_OFD_SETLK) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_len = length;
  return ::fcntl(fd, command, &lock) == 0;
}

// Writers wait `wait` for one another while it lives, rather than the
// seconds a stuck writer is given.
class ShortLockWait {
 public:
  explicit ShortLockWait(std::chrono::milliseconds wait) { files::set_photo_lock_wait(wait); }
  ~ShortLockWait() { files::set_photo_lock_wait(kept_); }
  ShortLockWait(const ShortLockWait &) = delete;
  ShortLockWait &operator=(const ShortLockWait &) = delete;

 private:
  std::chrono::milliseconds kept_ = files::photo_lock_wait();
};

// Writes `bytes` as the file's new contents.
inline files::ContentWriter contents(const std::string &bytes) {
  return [&bytes](int file) { return files::write_all(file, bytes.data(), bytes.size()); };
}

}  // namespace vornel::test
