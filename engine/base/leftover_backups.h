#pragma once

// The backups that rewrites in place (in_place_rewrite.h) cut short by a
// kill or a crash left: found by the sweep of their folder, by the journal
// of rewrites under way when the program starts (rewrite_journal.h), or by
// the next writer of their photo through the mark on it (rewrite_mark.h).

#include "base/backup_file.h"

#include <sys/types.h>

#include <ctime>
#include <functional>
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

// Settles, one after another, the backups of the rewrites the journal held
// when the program first wrote or settled anything (an earlier run's: this
// run's own are settled by their writers), each into its photo once that is
// locked, judged as the sweep judges them; `put_right` gets the path of each
// photo whose old bytes went back. A photo not where the journal says, or
// held by a writer past photo_lock_wait, is left to the next writer of it.
// Stops once the program has given its writes up.
void settle_journalled_backups();

// What cut_short_rewrite_of (file_replacement.h) tells of the file at
// `path`, a resolved one.
int cut_short_rewrite_at(const std::string &path);

// Settles the journalled backups (as above) of the file open as `file`
// (read and write, locked by the caller), whichever name it was opened by:
// 0 once none is left, or EUCLEAN when one stays (logged with why): the
// file may hold a part of its new bytes over the old.
int settle_journalled_backups_of(int file);

// Settles what the mark on the file open as `file` (read and write, locked
// by the caller, through the name `path`) says of a rewrite in place of it
// cut short, through whichever name, by whichever program: the backup it
// names is judged as the sweep judges one, and settled alike; where it is
// gone, a backup of its name beside `path` (its folder was renamed or
// mounted elsewhere) is. Where that backup cannot be had
// (gone, another user's, not the user's own program's, or the file holds
// other bytes than the rewrite left), the file is taken for whole only when
// it holds the old or the new bytes the mark names, and the mark then goes.
// A mark that is not one of ours goes too. Answers 0 when the file may be
// read and written; otherwise, logged with why, EOWNERDEAD where the backup
// is another user's (their Vornel puts the file right when it next starts)
// and EUCLEAN else: the file may hold a part of the new bytes over the old,
// and a writer that read it would make the damage its own.
int settle_cut_short_rewrite(int file, const std::string &path);

}  // namespace vornel::files
