#pragma once

// The backups that rewrites in place (in_place_rewrite.h) cut short by a
// kill or a crash left in a folder, found by its sweep.

#include <sys/types.h>

#include <ctime>
#include <string>
#include <vector>

namespace vornel::files {

// An entry of a folder, as read from it.
struct FolderEntry {
  std::string name;
  ino_t inode = 0;
};

// Looks at the backups among `entries`, the entries of `folder`, and settles
// each that provably belongs to a rewrite of the user's own program that was
// cut short: a regular file of the running user's, readable and writable by
// them alone (mode 0600, no access list), with no other name, no writer
// holding it (where the file system cannot lock files: its status unchanged
// for an hour before `now`), which begins with a whole record signed with the
// user's backup key, for a file of this folder that is still there (under
// its name, or another of the folder's, with the owner and birth time the
// record names) and that no writer holds, and whose old bytes are those the
// record names. When that file holds its old bytes, or its new ones whole,
// they are flushed and the backup goes; when it holds a mix of them, the old
// go back (where the user may write it) and then the backup. A backup already
// emptied by the writer that used it goes. Anything else is left as it is,
// and what is not used is logged: a backup whose file holds something else
// is the only copy of what it was, and the user's to look at; one that is
// not provably the program's is nobody's to use.
void settle_leftover_backups(const std::string &folder, const std::vector<FolderEntry> &entries, std::time_t now);

// Settles the backup that the mark on the file open as `file` (read and
// write, locked by the caller) names (rewrite_mark.h): a rewrite in place of
// it cut short, through whichever name, by whichever program. The backup is
// judged as the sweep judges one, and settled alike: the file holds its old
// or new bytes whole again, and the mark goes. A mark whose backup is gone
// (used, or put away by the user) goes too. Answers 0 when the file may be
// read and written, or EUCLEAN when its backup stays, logged with why (it is
// another user's, or the file holds other bytes than the rewrite left): the
// file may hold a part of the new bytes over the old, and a writer that read
// it would make the damage its own.
int settle_cut_short_rewrite(int file);

}  // namespace vornel::files
