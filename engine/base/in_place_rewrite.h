#pragma once

// Rewriting a file in place, for where a new file renamed over it would not
// be the same file: another user's, whose owner or group the process may not
// give, or one with other hard links, whose other names would keep the old
// bytes. The old bytes are kept in a backup beside it until the new ones are
// on disk, so that a kill at any moment loses nothing.

#include "base/file_likeness.h"
#include "base/file_writing.h"

#include <sys/types.h>

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace vornel::files {

// Writes the bytes of the open file `fresh` into the existing file `target`
// (not a link), which is like `like`: first its old bytes into a backup
// beside it (backup_record.h says what one holds), whole and flushed to disk
// before it has a name, which is a unique entry name ending in ".backup";
// then the new bytes chunk by chunk; then the backup goes, and the folder is
// flushed. Answers 0, or the errno of what failed: the file gets its old
// bytes back on every failure; after a crash, or a program that ended
// meanwhile, its backup stays for settle_leftover_backups. A program that
// gives its writes up meanwhile (replacements_abandoned) gets ECANCELED, the
// old bytes going back on this writer's thread.
int rewrite_in_place(const std::string &target, int fresh, const FileLikeness &like, FileTimes times);

// Whether a name in a folder is one a backup is given.
bool backup_name_matches(std::string_view name);

// An entry of a folder, as read from it.
struct FolderEntry {
  std::string name;
  ino_t inode = 0;
};

// Looks at the backups among `entries`, the entries of `folder`, that a
// writer of the running user's left, and settles each that provably belongs
// to a rewrite that was cut short: a regular file of the running user's with
// no other name, no writer holding it (where the file system cannot lock
// files: its status unchanged for an hour before `now`), which begins with a
// whole record of its writer's, for a file of this folder that is still
// there (under its name, or another of the folder's). When that file holds
// its old bytes, or its new ones whole, the backup goes; when it holds new
// ones written over a part of the old, the old go back and then the backup.
// Anything else is left as it is: a backup whose file holds something else
// is the only copy of what it was, and the user's to look at.
void settle_leftover_backups(const std::string &folder, const std::vector<FolderEntry> &entries, std::time_t now);

}  // namespace vornel::files
