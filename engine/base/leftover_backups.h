#pragma once

// The backups that rewrites in place (in_place_rewrite.h) cut short by a
// kill or a crash left: found by the sweep of their folder, by the journal
// of rewrites under way (journalled_backups.h), or by
// the next writer of their photo through the mark on it (rewrite_mark.h).

#include "base/cut_short_judgement.h"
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
// user's backup key, for a file of this folder that is still there and
// proved the record's (proof_of_photo, cut_short_judgement.h: under its
// name, or where the numbers last another of the folder's, with the owner
// and birth time the record names) and that no writer holds, and whose old
// bytes are those the record names. When that file holds its old bytes, or its new ones whole,
// they are flushed and the backup goes; when it holds a mix of them, the old
// go back (where the user may write it) and then the backup. A backup already
// emptied by the writer that used it goes. Anything else is left as it is,
// and what is not used is logged: a backup whose file holds something else
// is the only copy of what it was, and the user's to look at; one that is
// not provably the program's is nobody's to use.
void settle_leftover_backups(const std::string &folder, const std::vector<FolderEntry> &entries, std::time_t now);

// Settles what the mark on the file open as `file` (read and write, locked
// by the caller, through the name `path`) says of a rewrite in place of it
// cut short, through whichever name, by whichever program, as judge_mark
// judges it: its backup is settled where it can be; where it cannot, the
// file is taken for whole only when it holds the old or the new bytes the
// mark names, and the mark then goes. A mark that is not one of ours goes
// too. Answers 0 when the file may be read and written; otherwise, logged
// with why, judge_mark's refusal: the file may hold a part of the new bytes
// over the old, and a writer that read it would make the damage its own.
int settle_cut_short_rewrite(int file, const std::string &path);

// What settle_cut_short_rewrite would answer for the file open as `file`,
// named `path`, and whether it would put old bytes back, without settling
// anything (judge_mark).
Looked marked_cut_short(int file, const std::string &path);

// The photo at `path`, for reading and writing where the user may and
// `opened` asks it, else for reading; -1 where it is not a regular file
// there. A record's path may name anything: what it names is opened only
// once it is known to be a regular file.
enum class Opened { for_writing, for_reading };
int open_photo(const std::string &path, Opened opened = Opened::for_writing);

// Says on standard error that the backup at `path` is left unused, and why.
void left_unused(const std::string &path, const std::string &why);

}  // namespace vornel::files
