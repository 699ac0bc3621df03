#pragma once

// A seam at the system's calls for the writer's tests: this test program
// defines pwrite, unlink, unlinkat, fsync, flock, fcntl (its locks), link,
// linkat, rename, renameat, renameat2, ftruncate and fsetxattr itself, so
// that a test can stop, fail or watch the calls the writer makes (a disk
// that never answers, a kill at a chosen step, a file system without locks
// or extended attributes) with the writer's code as it ships. It defines
// stat, lstat, fstat, fstatat, fstatfs and statfs too, so that a test can
// show a folder as a file system that hands out numbers that do not last
// (number_names_apart).

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

namespace vornel::test {

// `lock`: flock, and fcntl setting or asking for a lock.
enum class SystemCall { pwrite, unlink, fsync, lock, link, rename, ftruncate, set_attribute };

// Asked before each such call made on any thread, with the descriptor (for
// unlink, link and rename, the folder's or AT_FDCWD) and the path (for
// unlink, the name removed; for link and rename, the name made):
// true lets the call go on; false fails it with the errno the hook set.
using SystemCallHook = std::function<bool(SystemCall call, int fd, const char *path)>;

// Installs the hook until the next call (an empty one: none). Calls the
// hook itself makes go straight on.
void set_system_call_hook(SystemCallHook hook);

// Shows every file under `root` as a user-space file system shows it after
// its `mount`th mount: a device number of that mount's, an inode number of
// the name it is looked at through and of the mount (each name of a file its
// own, another at each mount), and no identity of its own (FUSE's type, a
// file-system id of 0); a lock there holds no other name, and none is
// taken. Each process sets it for itself; an empty root ends
// it. VORNEL_TEST_NAMES_APART="<mount>:<root>" sets it for a program that
// calls names_apart_from_environment().
void number_names_apart(const std::string &root, int mount);
void names_apart_from_environment();

// While set, statfs and fstatfs tell every file's file system to be of
// `type` (f_type) and to have no file-system id, as a user-space (FUSE) one
// tells; nothing: the real one.
void show_file_systems_as(std::optional<long> type);

// The device number files under a root so shown have at `mount`.
dev_t names_apart_device(int mount);

}  // namespace vornel::test
