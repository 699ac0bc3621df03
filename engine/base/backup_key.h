#pragma once

// The secret that signs the records of the backups a rewrite in place makes,
// so that a backup is only ever used when the user's own program wrote it:
// anyone who may write one of the user's files could otherwise dress it up
// as a backup of another photo of theirs. It is 32 random bytes in a file
// only the user may read, "backup-key" in the program's data folder
// ($XDG_DATA_HOME/Vornel, or ~/.local/share/Vornel, where the application
// keeps its presets and recipes). That folder must be the user's own and
// writable by nobody else: whoever may write in it could take the key away,
// and with it every backup signed with it, or put theirs in its place.

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace vornel::files {

using BackupKey = std::array<unsigned char, 32>;

// The user's key, made on first use. Neither the key file nor its folder is
// ever used (nor replaced: somebody else may have put it there) unless the
// folder is the user's alone by the data folder's rule (data_folder.h), and
// the key file is the user's own regular file, readable by them alone, with
// one name and 32 bytes; nor is a key that cannot be made. Backups are then signed with a key this process draws at
// random and forgets when it ends, so that a failed write is still put right
// in this run, while a backup left by a kill is left for the user. Either
// way, what is wrong is logged once a run.
BackupKey backup_key();

// Why the user's key was not used: the data folder looked in (empty when
// there is no home folder to find it in), and what is wrong with it or the
// key in it.
struct KeyRefusal {
  std::string folder;
  std::string why;
};
using KeyRefusalListener = std::function<void(const KeyRefusal &)>;

// Tells the first time in this run that the user's key was not used, once
// a run: to `listener` when it comes, or at once when it came before and
// nobody heard it; on the thread that looked for the key, under a lock
// every refusal takes, so it must be quick and ask nothing of the writer.
// It replaces the listener before it; once it has told, or is replaced or
// emptied, it is never called again.
void on_key_refused(KeyRefusalListener listener);

// `size` bytes as lowercase hex digits, two a byte: how a record writes
// its hashes and checks.
std::string hex_text(const unsigned char *bytes, std::size_t size);

// The HMAC-SHA256 of `text` under `key`, as 64 lowercase hex digits.
std::string keyed_check(const BackupKey &key, std::string_view text);

// Whether two checks are the same, in a time that tells nothing of where
// they differ: a check compared byte by byte and stopping at the first
// difference would let anyone who may time the comparison find a forged
// record's check one digit at a time.
bool same_check(std::string_view one, std::string_view other);

}  // namespace vornel::files
