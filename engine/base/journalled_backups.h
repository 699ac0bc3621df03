#pragma once

// The rewrites in place the journal holds (rewrite_journal.h), put right when
// the program starts and by the writers of their photos. Each entry stays
// visible to every writer until its photo is provably whole: while the start
// works on it, a writer of that photo waits for it; before or after, the
// writer settles it itself under the photo's lock. An entry whose photo
// cannot be reached now (its disk is not mounted, its folder renamed) stays
// for the next start; nothing is crossed out because it was not found.

#include <string>

namespace vornel::files {

// Settles, one after another on the calling thread, every entry the journal
// holds that no writer is settling: opens its photo by its path, locks it,
// and settles it (below). Each photo made whole is told to the listener
// (put_right_listener.h). An entry that is none of Vornel's is put aside.
// Stops once the program has given its writes up. May be called again (a
// folder or a disk came back): it tries what is left.
void settle_journalled_backups();

// Settles the entries of the file open as `file` (read and write, locked by
// the caller, named `path`), whichever name it was opened by: each entry's
// backup is judged as the sweep judges one and settled alike; where the
// backup cannot be had, the entry goes once the file holds the old or the
// new bytes the entry names whole, or once the user has taken off the mark
// the photo took; an entry of another file (another file system, or a file
// made since under its number) is left alone. 0 once none of the file's
// entries is left, EBADE while one stays (logged with why): the file may
// hold a part of its new bytes over the old. Where the photo still carries
// the entry's mark, 0: the mark's settling answers for it.
int settle_journalled_backups_of(int file, const std::string &path);

// Whether the journal may hold an entry of the file at `path` (links
// followed): a regular file numbered as an entry's photo is. Looks at
// nothing while the journal holds no entry, as it mostly does, and else at
// the file's status alone.
bool journal_may_hold(const std::string &path);

// What settle_journalled_backups_of would answer for the file open as
// `file`, without settling anything.
int journalled_cut_short(int file);

}  // namespace vornel::files
