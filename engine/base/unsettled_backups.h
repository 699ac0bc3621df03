#pragma once

// The backups this run's rewrites in place left because their old bytes
// could not go back at once (a full disk, a failing one): until such a
// backup is settled, its file holds a mix of old and new bytes, and new
// bytes made from it would be made from a damaged photo. Each is held open
// here, with its lock, and settled before its file is read or written again
// in this run, rather than at its folder's next sweep.

#include "base/backup_record.h"

#include <sys/types.h>

#include <string>

namespace vornel::files {

// Keeps the backup open as `backup` (its descriptor is the keeper's now)
// under `path`, read as `read`, which `failure` (an errno) left.
void keep_unsettled_backup(const std::string &path, int backup, const ReadBackup &read, int failure);

// Settles the kept backups of the file open as `file` (read and write), which
// the caller locked, whichever name it was opened by: where the numbers
// last, those of its inode number; where they do not, every one whose photo
// lies on its file system now, through the name it gives, as
// settle_journalled_backups_of settles the journal's (through_its_name.h).
// 0 once none of the file's is left, else the failure that left the first
// that stays (EBUSY where another name of it is held).
int settle_unsettled_backups(int file);

}  // namespace vornel::files
