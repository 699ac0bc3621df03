/*
 * Defines the C library's calls on files, locks and status under their own names, so that the
 * program's calls arrive here before going on to the kernel through syscall(). Calls that write,
 * sync, link, rename, remove, truncate, mark or lock ask the installed hook first and fail with -1
 * where it refuses. Status calls never ask it: the kernel answers them, and the answer is then
 * altered where a test shows another file system. The hook, the root numbered apart and the shown
 * type are the process's, read anew at each call.
 */
#include "system_call_seam.h"

#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace vornel::test {

namespace {

// Replaced hooks are never freed: another thread may still be in one.
std::atomic<const SystemCallHook *> installed_hook{nullptr};
// A thread's own, so that a hook running on one thread lets no other thread's calls pass unasked.
// The lookup of a file's name sets it too.
thread_local bool in_hook = false;
// The type every file system is shown as, or 0: the real one.
std::atomic<long> shown_type{0};

// The pointer is loaded once, so a hook replaced meanwhile still finishes this call. Nothing after
// the hook touches errno, which a refused caller reads as the call's failure.
bool call_goes_on(SystemCall call, int fd, const char *path) {
  const SystemCallHook *hook = installed_hook.load();
  if (hook == nullptr || !*hook || in_hook) return true;
  in_hook = true;
  const bool goes_on = (*hook)(call, fd, path);
  in_hook = false;
  return goes_on;
}

struct NamesApart {
  // The slash keeps a neighbour out: "/tmp/a/" begins "/tmp/a/x" but not "/tmp/ab/x".
  std::string root;  // with a slash at its end
  int mount = 0;
};
// Replaced ones are never freed, as hooks are not.
std::atomic<const NamesApart *> names_apart{nullptr};

constexpr long fuse_type = 0x65735546;

// The absolute name `path` (relative to the folder open as `folder`) is
// looked at through, its folder's links resolved: "" where it cannot tell.
std::string looked_at_name(int folder, const char *path) {
  char resolved[PATH_MAX + 1] = {};
  // No path means the open descriptor itself, whose name is read from its link in /proc. readlink
  // ends its answer with no zero byte, so the length it returns bounds the string.
  if (path == nullptr || *path == '\0') {
    const std::string link = "/proc/self/fd/" + std::to_string(folder);
    const ssize_t length = ::readlink(link.c_str(), resolved, PATH_MAX);
    return length < 0 ? std::string() : std::string(resolved, static_cast<std::size_t>(length));
  }
  std::string name = path;
  if (name.front() != '/') {
    const std::string base =
        folder == AT_FDCWD ? (::getcwd(resolved, PATH_MAX) ? resolved : "") : looked_at_name(folder, nullptr);
    name = base + "/" + name;
  }
  // Only the parent is resolved. The last part stays as it was given, so a symbolic link keeps its
  // own name and a second name of a file stays a second name: with /tmp/l leading to /data,
  // "/tmp/l/a.jpg" becomes "/data/a.jpg".
  const std::size_t slash = name.rfind('/');
  const std::string parent = name.substr(0, slash);
  if (::realpath(parent.empty() ? "/" : parent.c_str(), resolved) == nullptr) return name;
  return std::string(resolved) + name.substr(slash);
}

// Whether the name is under the root shown as numbering names apart.
const NamesApart *apart_at(int folder, const char *path, std::string &name) {
  const NamesApart *apart = names_apart.load();
  // Within a hook the kernel's own numbers and locks show through, so a hook can compare inodes
  // and take a real lock even under the root.
  if (apart == nullptr || in_hook) return nullptr;
  in_hook = true;
  name = looked_at_name(folder, path);
  in_hook = false;
  // The slash added here lets the root itself match: "/tmp/a" becomes "/tmp/a/", which is the
  // stored root.
  return (name + "/").starts_with(apart->root) ? apart : nullptr;
}

void numbered_apart(int folder, const char *path, struct stat *status) {
  std::string name;
  const NamesApart *apart = apart_at(folder, path, name);
  if (apart == nullptr) return;
  // The mount goes into the hash before the name's bytes, so the number depends on both: the same
  // name at the same mount gets the same number in any process, with no table to share.
  std::uint64_t number = 1469598103934665603ULL ^ static_cast<std::uint64_t>(apart->mount);
  for (const char c : name) number = (number ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  status->st_dev = names_apart_device(apart->mount);
  // The lowest bit is set so that the number is never 0.
  status->st_ino = static_cast<ino_t>((number >> 12) | 1);
}

// Whether the open file is under the root shown as numbering names apart,
// whose locks, each name's own, hold no other name: none is taken there.
bool locked_apart(int fd) {
  std::string name;
  return apart_at(fd, nullptr, name) != nullptr;
}

void without_identity(int folder, const char *path, struct statfs *status) {
  // The shown type goes before the root and holds for every path. Both cases alter only the type
  // and the id; sizes and free space stay the kernel's.
  if (const long type = shown_type.load(); type != 0) {
    std::memset(&status->f_fsid, 0, sizeof status->f_fsid);
    status->f_type = type;
    return;
  }
  std::string name;
  if (apart_at(folder, path, name) == nullptr) return;
  std::memset(&status->f_fsid, 0, sizeof status->f_fsid);
  status->f_type = fuse_type;
}

}  // namespace

void number_names_apart(const std::string &root, int mount) {
  if (root.empty()) {
    names_apart = nullptr;
    return;
  }
  // Kept where the leak check finds them.
  static std::vector<std::unique_ptr<NamesApart>> *const every_root = new std::vector<std::unique_ptr<NamesApart>>;
  char resolved[PATH_MAX + 1] = {};
  // Names are compared with their folders resolved, so the root must be resolved too. One that
  // does not exist yet is kept as it was given.
  const std::string canonical = ::realpath(root.c_str(), resolved) != nullptr ? resolved : root;
  every_root->push_back(std::make_unique<NamesApart>(NamesApart{canonical + "/", mount}));
  names_apart = every_root->back().get();
}

void names_apart_from_environment() {
  const char *value = ::getenv("VORNEL_TEST_NAMES_APART");
  const char *colon = value != nullptr ? std::strchr(value, ':') : nullptr;
  // The value is split at its first colon, where atoi stops as well: "3:/tmp/a" gives mount 3 and
  // root "/tmp/a". Without a colon nothing is set.
  if (colon != nullptr) number_names_apart(colon + 1, std::atoi(value));
}

// The mount is the minor number under one fixed major, so two mounts never share a device number.
dev_t names_apart_device(int mount) { return makedev(0x3e7, static_cast<unsigned>(mount)); }

void show_file_systems_as(std::optional<long> type) { shown_type = type.value_or(0); }

void set_system_call_hook(SystemCallHook hook) {
  static std::vector<std::unique_ptr<SystemCallHook>> *const every_hook =
      new std::vector<std::unique_ptr<SystemCallHook>>;
  // Each hook has its own allocation, so the pointer handed out stays good while the list grows.
  // An empty hook is kept likewise, and call_goes_on passes it over.
  every_hook->push_back(std::make_unique<SystemCallHook>(std::move(hook)));
  installed_hook = every_hook->back().get();
}

}  // namespace vornel::test

using vornel::test::locked_apart;
using vornel::test::numbered_apart;
using vornel::test::SystemCall;
using vornel::test::without_identity;

extern "C" {

ssize_t pwrite(int fd, const void *bytes, size_t size, off_t at) {
  if (!vornel::test::call_goes_on(SystemCall::pwrite, fd, nullptr)) return -1;
  return ::syscall(SYS_pwrite64, fd, bytes, size, at);
}

// Goes through the plain form, so that the hook is asked once whichever name the caller was built
// with.
ssize_t pwrite64(int fd, const void *bytes, size_t size, off_t at) { return pwrite(fd, bytes, size, at); }

int unlinkat(int folder, const char *path, int flags) {
  if (!vornel::test::call_goes_on(SystemCall::unlink, folder, path)) return -1;
  return static_cast<int>(::syscall(SYS_unlinkat, folder, path, flags));
}

int unlink(const char *path) { return unlinkat(AT_FDCWD, path, 0); }

int fsync(int fd) {
  if (!vornel::test::call_goes_on(SystemCall::fsync, fd, nullptr)) return -1;
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

int linkat(int from_folder, const char *from, int to_folder, const char *to, int flags) {
  if (!vornel::test::call_goes_on(SystemCall::link, to_folder, to)) return -1;
  return static_cast<int>(::syscall(SYS_linkat, from_folder, from, to_folder, to, flags));
}

int link(const char *from, const char *to) { return linkat(AT_FDCWD, from, AT_FDCWD, to, 0); }

// rename and renameat end here with flags of 0, so one question covers every form.
int renameat2(int from_folder, const char *from, int to_folder, const char *to, unsigned int flags) {
  if (!vornel::test::call_goes_on(SystemCall::rename, to_folder, to)) return -1;
  return static_cast<int>(::syscall(SYS_renameat2, from_folder, from, to_folder, to, flags));
}

int renameat(int from_folder, const char *from, int to_folder, const char *to) {
  return renameat2(from_folder, from, to_folder, to, 0);
}

int rename(const char *from, const char *to) { return renameat2(AT_FDCWD, from, AT_FDCWD, to, 0); }

int ftruncate(int fd, off_t size) {
  if (!vornel::test::call_goes_on(SystemCall::ftruncate, fd, nullptr)) return -1;
  return static_cast<int>(::syscall(SYS_ftruncate, fd, size));
}

int ftruncate64(int fd, off_t size) { return ftruncate(fd, size); }

int fsetxattr(int fd, const char *name, const void *value, size_t size, int flags) {
  // The hook's path is the attribute's name here, not a file's, so a hook can choose by attribute.
  if (!vornel::test::call_goes_on(SystemCall::set_attribute, fd, name)) return -1;
  return static_cast<int>(::syscall(SYS_fsetxattr, fd, name, value, size, flags));
}

int flock(int fd, int operation) {
  if (!vornel::test::call_goes_on(SystemCall::lock, fd, nullptr)) return -1;
  // The hook is asked before this, so a test still sees the attempt; the caller is then told that
  // it succeeded, for unlocking as for locking.
  if (locked_apart(fd)) return 0;
  return static_cast<int>(::syscall(SYS_flock, fd, operation));
}

int fcntl(int fd, int command, ...) {
  va_list arguments;
  va_start(arguments, command);
  // Every command takes one argument of a pointer's size at most, or none.
  void *argument = va_arg(arguments, void *);
  va_end(arguments);
  // Only these commands reach the hook. Others, such as those that read or set a descriptor's
  // flags, go straight to the kernel.
  const bool lock = command == F_OFD_SETLK || command == F_OFD_SETLKW || command == F_OFD_GETLK || command == F_SETLK ||
                    command == F_SETLKW || command == F_GETLK;
  if (lock && !vornel::test::call_goes_on(SystemCall::lock, fd, nullptr)) return -1;
  if (lock && locked_apart(fd)) {
    // A query is answered in the caller's own structure: F_UNLCK says that no lock stands in the
    // way.
    if (command == F_OFD_GETLK || command == F_GETLK) static_cast<struct flock *>(argument)->l_type = F_UNLCK;
    return 0;
  }
  return static_cast<int>(::syscall(SYS_fcntl, fd, command, argument));
}

int fcntl64(int fd, int command, ...) {
  va_list arguments;
  va_start(arguments, command);
  // A variable argument list cannot be handed on as it is, so the argument is taken out and passed
  // again.
  void *argument = va_arg(arguments, void *);
  va_end(arguments);
  return fcntl(fd, command, argument);
}
}

extern "C" {

int fstatat(int folder, const char *path, struct stat *status, int flags) {
  if (::syscall(SYS_newfstatat, folder, path, status, flags) != 0) return -1;
  // Altered only after the kernel has succeeded, so a missing file still fails with the kernel's
  // errno. An empty path stands for the descriptor, which looked_at_name expects as null.
  numbered_apart(folder, *path == '\0' ? nullptr : path, status);
  return 0;
}

// The 64-bit forms share the plain ones' layout here.
int fstatat64(int folder, const char *path, struct stat64 *status, int flags) {
  return fstatat(folder, path, reinterpret_cast<struct stat *>(status), flags);
}

// An open file is numbered by the name /proc gives its descriptor, so its status agrees with stat
// through the name it was opened by, and differs from that through another hard link.
int fstat(int fd, struct stat *status) { return fstatat(fd, "", status, AT_EMPTY_PATH); }
int fstat64(int fd, struct stat64 *status) { return fstat(fd, reinterpret_cast<struct stat *>(status)); }
int stat(const char *path, struct stat *status) { return fstatat(AT_FDCWD, path, status, 0); }
int stat64(const char *path, struct stat64 *status) { return stat(path, reinterpret_cast<struct stat *>(status)); }
int lstat(const char *path, struct stat *status) { return fstatat(AT_FDCWD, path, status, AT_SYMLINK_NOFOLLOW); }
int lstat64(const char *path, struct stat64 *status) { return lstat(path, reinterpret_cast<struct stat *>(status)); }

int fstatfs(int fd, struct statfs *status) {
  if (::syscall(SYS_fstatfs, fd, status) != 0) return -1;
  // Runs after the kernel's answer, which would otherwise overwrite the altered fields.
  without_identity(fd, nullptr, status);
  return 0;
}
int fstatfs64(int fd, struct statfs64 *status) { return fstatfs(fd, reinterpret_cast<struct statfs *>(status)); }

int statfs(const char *path, struct statfs *status) {
  if (::syscall(SYS_statfs, path, status) != 0) return -1;
  without_identity(AT_FDCWD, path, status);
  return 0;
}
int statfs64(const char *path, struct statfs64 *status) {
  return statfs(path, reinterpret_cast<struct statfs *>(status));
}
}
