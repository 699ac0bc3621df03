#pragma once

// A seam at the system's calls for the writer's tests: this test program
// defines pwrite, unlink, unlinkat, fsync, flock, fcntl (its locks), link,
// linkat, rename, renameat, renameat2, ftruncate and fsetxattr itself, so
// that a test can stop, fail or watch the calls the writer makes (a disk
// that never answers, a kill at a chosen step, a file system without locks
// or extended attributes) with the writer's code as it ships.

#include <functional>
#include <optional>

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

// While set, statfs and fstatfs tell every file's file system to be of
// `type` (f_type) and to have no file-system id, as a user-space (FUSE) one
// tells; nothing: the real one.
void show_file_systems_as(std::optional<long> type);

}  // namespace vornel::test
