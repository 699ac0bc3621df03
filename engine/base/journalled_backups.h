#pragma once

// The rewrites in place the journal holds (rewrite_journal.h), put right when
// the program starts and by the writers of their photos. Each entry stays
// visible to every writer until its photo is provably whole: while the start
// works on it, a writer of that photo waits for it; before or after, the
// writer settles it itself under the photo's lock. The start and the writers
// take a photo's lock first and its entry second. An entry whose photo
// cannot be reached now (its disk is not mounted, its folder renamed) stays
// for the next start; nothing is crossed out because it was not found.

#include "base/cut_short_judgement.h"

#include <sys/stat.h>

#include <string>
#include <vector>

namespace vornel::files {

// Settles, one after another on the calling thread, every entry the journal
// holds that no writer is settling: opens its photo by its path, locks it,
// and settles it (below). Each photo made whole is told to the listener
// (put_right_listener.h). An entry that is none of Vornel's is put aside.
// Stops once the program has given its writes up. May be called again (a
// folder or a disk came back): it tries what is left. Answers the folders of
// the photos it reached, once each: a writer cut short there may have left
// its temporary files beside them.
std::vector<std::string> settle_journalled_backups();

// Settles the entries of the file open as `file` (read and write, locked by
// the caller, named `path`), whichever name it was opened by, as
// judge_entry judges them: where the numbers last, those of its inode
// number; where they do not, every entry whose photo can have its size,
// each through the name it gives, under that name's lock, where that name
// leads to its photo, else into this file where its bytes prove it that
// photo (judge_entry_by_bytes). An entry of another file is left alone. 0 once none of the file's entries
// is left, or where the photo still carries the entry's mark (the mark's
// settling answers for it); EBADE while one stays (logged with why): the
// file may hold a part of its new bytes over the old; EBUSY where another
// name of it is held; ECANCELED once the program gave its writes up.
int settle_journalled_backups_of(int file, const std::string &path);

// Whether the journal may hold an entry of the file at `path` (links
// followed), whose status the caller took by that path just before as
// `seen`: a regular file numbered as an entry's photo is, and, where the
// numbers do not last, one of a size an entry's photo can have. Looks at
// nothing while the journal holds no entry, as it mostly does, and else at
// the file's file system; the entries are read once a run.
bool journal_may_hold(const std::string &path, const struct stat &seen);

// What settle_journalled_backups_of would answer for the file open as
// `file`, and whether it would put old bytes back, without settling
// anything.
Looked journalled_cut_short(int file);

// Waits while the start puts right the photo at `path` (or, where the
// numbers do not last, any of its file system's), however long that takes:
// a writer refused a lock the start holds waits for it. Whether it waited.
bool waited_for_the_start(const std::string &path);

}  // namespace vornel::files
