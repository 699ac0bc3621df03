#pragma once

// The secret that signs the records of the backups a rewrite in place makes,
// so that a backup is only ever used when the user's own program wrote it:
// anyone who may write one of the user's files could otherwise dress it up
// as a backup of another photo of theirs. It is 32 random bytes in a file
// only the user may read, "backup-key" in the program's data folder
// ($XDG_DATA_HOME/Vornel, or ~/.local/share/Vornel, where the application
// keeps its presets and recipes).

#include <array>
#include <string>
#include <string_view>

namespace vornel::files {

using BackupKey = std::array<unsigned char, 32>;

// The user's key, made on first use. A key file that is not the user's own
// regular file, readable by them alone, with one name and 32 bytes is never
// used (nor replaced: somebody else may have put it there), and neither is
// one that cannot be made: backups are then signed with a key this process
// draws at random and forgets when it ends, so that a failed write is still
// put right in this run, while a backup left by a kill is left for the user.
// Either way, what is wrong with the file is logged once a run.
BackupKey backup_key();

// The HMAC-SHA256 of `text` under `key`, as 64 lowercase hex digits.
std::string keyed_check(const BackupKey &key, std::string_view text);

// Whether two checks are the same, in a time that tells nothing of where
// they differ: a check compared byte by byte and stopping at the first
// difference would let anyone who may time the comparison find a forged
// record's check one digit at a time.
bool same_check(std::string_view one, std::string_view other);

}  // namespace vornel::files
