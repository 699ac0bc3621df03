#pragma once

// Rewriting a file in place, for where a new file renamed over it would not
// be the same file: another user's, whose owner or group the process may not
// give, or one with other hard links, whose other names would keep the old
// bytes. The old bytes are kept in a backup beside it until the new ones are
// on disk, so that a kill at any moment loses nothing.

#include "base/file_likeness.h"
#include "base/file_writing.h"

#include <string>

namespace vornel::files {

// Writes the bytes of the open file `fresh` into the existing file `target`
// (not a link), open as `file` for reading and writing and locked by the
// caller (photo_lock.h), which is like `like`: first the old bytes go into a
// backup beside it (backup_record.h says what one holds), whole and flushed
// to disk before it has a name, which is a unique entry name ending in
// ".backup"; then the new bytes chunk by chunk; then, once the file is read
// back holding them whole, the backup is discarded (backup_file.h), and the
// folder flushed. A file the user may not read cannot be kept in a backup
// (EACCES), nor one too large for its backup's record (EOVERFLOW: over
// 4 GiB). Answers 0, or the errno of what failed: the file gets its old
// bytes back on every failure of this writer, and where they cannot go back
// at once, the backup is kept for the next read or write of the file in this
// run (unsettled_backups.h); after a crash, or a program that ended
// meanwhile, it stays for settle_leftover_backups. A file found holding
// other bytes than the new ones once they are in (another writer wrote into
// it meanwhile) answers ETXTBSY and keeps its backup, mark and journal
// entry, as a rewrite cut short does, for the next writer of the file and
// the next start to judge. A program that gives its writes up meanwhile
// (replacements_abandoned) gets ECANCELED, the old bytes going back on this
// writer's thread.
int rewrite_in_place(const std::string &target, int file, int fresh, const FileLikeness &like, FileTimes times);

}  // namespace vornel::files
