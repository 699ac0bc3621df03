#pragma once

// One writer of a file at a time: a change of a file holds an exclusive lock
// on the file itself (an open file description's lock of the whole file for
// writing, which every name of the file, every process and every user who
// may write it shares, and which only a descriptor open for writing can
// take) from before it reads the file until its
// new bytes are in place, whichever way they go in, so that two writers never
// interleave their bytes, nor make new ones from what another is still
// writing. The sweep of a folder takes the same lock before it puts a
// backup's bytes back. Nothing is locked where the file system cannot lock
// files.

#include <chrono>
#include <string>

namespace vornel::files {

// How long a writer waits for another that holds its file: 5 s. A rewrite of
// the largest photo takes far less; a writer that holds a file longer is
// stuck, and another waiting on it would only be stuck too. Tests that
// have a writer wait on one they hold shorten it.
std::chrono::milliseconds photo_lock_wait();
void set_photo_lock_wait(std::chrono::milliseconds wait);

// Locks the file open as `fd`, for writing where it is open for writing,
// else for reading (which keeps writers out while it is looked at), waiting
// up to `wait` for whoever holds it: true once it is locked, or where its
// file system cannot lock files; false when it is still held, errno EBUSY
// where the holder locks it as a writer here does (another Vornel, or this
// one through another name), ETXTBSY where something else holds it (a
// program that reads it under a lock, or locks a part of it).
bool lock_photo(int fd, std::chrono::milliseconds wait);

// A file open and locked for a change, or why there is none.
struct LockedFile {
  int fd = -1;  // the caller's to close, which lets the lock go
  // The errno of what failed; 0 while `fd` is -1 when the path names nothing.
  int error = 0;

  bool missing() const { return fd < 0 && error == 0; }
};

// Opens the regular file at `path` (not a link) for reading and writing, for
// writing alone where the user may not read it, and locks it (lock_photo),
// waiting `wait` at most in all. A writer that waited may find that the
// writer before it put a new file in the name's place, or removed it: the
// locked file must still be the one `path` names, or the name is opened and
// locked again, so that what is read is what the name holds now. Refuses a
// file the user may not write, an immutable and an append-only one as the
// file's own refusal (EACCES), a folder with EISDIR, anything else but a
// regular file with EINVAL, and a file still held after `wait` as
// lock_photo tells.
LockedFile open_locked(const std::string &path, std::chrono::milliseconds wait);

}  // namespace vornel::files
