#pragma once

// Rewriting a file in place, for where a new file renamed over it would not
// be the same file: another user's, whose owner or group the process may not
// give, or one with other hard links, whose other names would keep the old
// bytes. The old bytes are kept in a backup beside it until the new ones are
// on disk, so that a kill at any moment loses nothing.

#include "base/file_likeness.h"
#include "base/file_replacement.h"
#include "base/replacements_under_way.h"

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace vornel::files {

// Writes the bytes of the open file `fresh` into the existing file `target`
// (not a link), which is like `like`: first its old bytes into a backup
// beside it (see backed_up_file), flushed to disk, then the new bytes
// chunk by chunk, then the backup goes. Answers 0, or the errno of what
// failed: the file keeps its old bytes on every failure but a crash, after
// which its backup stays for restore_leftover_backup. A program that gives
// its writes up meanwhile gets its old bytes back (give_up_in_place) and
// ECANCELED.
int rewrite_in_place(const std::string &target, int fresh, const FileLikeness &like, FileTimes times);

// The name of the file whose backup a folder's entry `name` is: a backup of
// a file rewritten in place is named "." + its name + ".vornel-backup".
// Nothing for any other name.
std::optional<std::string> backed_up_file(std::string_view name);

// Looks at the backup the file named `file` in `folder` may have: 0 when it
// has none; else, when it is the running user's, no writer holds it and its
// status last changed a minute before `now` or earlier (a writer killed
// during a rewrite), puts its bytes back into the file, removes it and
// answers EAGAIN; else EEXIST. A backup whose file is gone, or cannot be
// written, stays: it may be the only copy.
int restore_leftover_backup(const std::string &folder, const std::string &file, std::time_t now);

// Puts the old bytes back into every file being rewritten in place, and
// removes their backups; `all` is held locked by the caller.
void give_up_in_place(Replacements &all);

}  // namespace vornel::files
