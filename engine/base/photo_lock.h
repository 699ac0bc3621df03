#pragma once

// One writer of a file at a time: a rewrite in place, and the putting back
// of a backup, hold an exclusive lock on the file itself (flock, which every
// name of the file, every process and every user who may open it shares)
// for as long as they write it, so that two of them never interleave their
// bytes. Nothing is locked where the file system cannot lock files.

#include <chrono>

namespace vornel::files {

// A rewrite of the largest photo takes far less; a writer that holds a file
// longer is stuck, and another waiting on it would only be stuck too.
inline constexpr std::chrono::seconds photo_lock_wait{5};

// Locks the file open as `fd`, waiting up to `wait` for whoever holds it:
// true once it is locked, or where its file system cannot lock files; false
// (errno EBUSY) when it is still held.
bool lock_photo(int fd, std::chrono::milliseconds wait);

}  // namespace vornel::files
