#include "system_call_seam.h"

#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <vector>

namespace vornel::test {

namespace {

// Replaced hooks are never freed: another thread may still be in one.
std::atomic<const SystemCallHook *> installed_hook{nullptr};
thread_local bool in_hook = false;
// The type every file system is shown as, or 0: the real one.
std::atomic<long> shown_type{0};

bool call_goes_on(SystemCall call, int fd, const char *path) {
  const SystemCallHook *hook = installed_hook.load();
  if (hook == nullptr || !*hook || in_hook) return true;
  in_hook = true;
  const bool goes_on = (*hook)(call, fd, path);
  in_hook = false;
  return goes_on;
}

}  // namespace

void set_system_call_hook(SystemCallHook hook) {
  static std::vector<std::unique_ptr<SystemCallHook>> *const every_hook =
      new std::vector<std::unique_ptr<SystemCallHook>>;
  every_hook->push_back(std::make_unique<SystemCallHook>(std::move(hook)));
  installed_hook = every_hook->back().get();
}

void show_file_systems_as(std::optional<long> type) { shown_type = type.value_or(0); }

// What statfs found, shown as the file system a test asked for.
int shown_file_system(int found, struct statfs *system) {
  if (found == 0 && shown_type != 0) {
    system->f_type = shown_type;
    system->f_fsid = {};
  }
  return found;
}

}  // namespace vornel::test

using vornel::test::SystemCall;

extern "C" {

ssize_t pwrite(int fd, const void *bytes, size_t size, off_t at) {
  if (!vornel::test::call_goes_on(SystemCall::pwrite, fd, nullptr)) return -1;
  return ::syscall(SYS_pwrite64, fd, bytes, size, at);
}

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
  if (!vornel::test::call_goes_on(SystemCall::set_attribute, fd, name)) return -1;
  return static_cast<int>(::syscall(SYS_fsetxattr, fd, name, value, size, flags));
}

int flock(int fd, int operation) {
  if (!vornel::test::call_goes_on(SystemCall::lock, fd, nullptr)) return -1;
  return static_cast<int>(::syscall(SYS_flock, fd, operation));
}

int fcntl(int fd, int command, ...) {
  va_list arguments;
  va_start(arguments, command);
  // Every command takes one argument of a pointer's size at most, or none.
  void *argument = va_arg(arguments, void *);
  va_end(arguments);
  const bool lock = command == F_OFD_SETLK || command == F_OFD_SETLKW || command == F_OFD_GETLK || command == F_SETLK ||
                    command == F_SETLKW || command == F_GETLK;
  if (lock && !vornel::test::call_goes_on(SystemCall::lock, fd, nullptr)) return -1;
  return static_cast<int>(::syscall(SYS_fcntl, fd, command, argument));
}

int fcntl64(int fd, int command, ...) {
  va_list arguments;
  va_start(arguments, command);
  void *argument = va_arg(arguments, void *);
  va_end(arguments);
  return fcntl(fd, command, argument);
}

int statfs(const char *path, struct statfs *system) {
  return vornel::test::shown_file_system(static_cast<int>(::syscall(SYS_statfs, path, system)), system);
}

int statfs64(const char *path, struct statfs64 *system) {
  return statfs(path, reinterpret_cast<struct statfs *>(system));
}

int fstatfs(int fd, struct statfs *system) {
  return vornel::test::shown_file_system(static_cast<int>(::syscall(SYS_fstatfs, fd, system)), system);
}

int fstatfs64(int fd, struct statfs64 *system) { return fstatfs(fd, reinterpret_cast<struct statfs *>(system)); }
}
