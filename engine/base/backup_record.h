#pragma once

// What a backup of a rewrite in place says of itself: which file its old
// bytes are of, and what that file's new bytes were to be. A backup left by
// a writer that was cut short goes back only into the very file it was taken
// from, and only while that file holds what the interrupted rewrite, or an
// interrupted putting back of its old bytes, can have left there: its old
// bytes, its new ones, or a mix of the two, each at its own place.
//
// A backup is the record, as text, then the old bytes:
//
//   Vornel backup 2
//   file: IMG_0042.JPG            (bytes below 0x20, 0x7f and '%' as %XX)
//   device: 2049
//   inode: 1573121
//   old size: 00000000000003145728
//   new size: 3149828
//   new blocks: <16 hex digits for each 4096 bytes of the new ones>
//   new past old: <16 hex digits for the new bytes from the old size to the
//                  end of its block>
//   check: <64 hex digits: the HMAC-SHA256 of all of the above under the
//           user's backup key (backup_key.h)>
//   (an empty line)
//
// so that its last `old size` bytes are the file as it was. Only the user's
// own program can sign a record: a backup whose check fails is nobody's to
// use.

#include <sys/types.h>

#include "base/backup_key.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vornel::files {

struct BackupRecord {
  std::string file_name;  // in the folder the backup shares with it
  dev_t device = 0;
  ino_t inode = 0;
  off_t old_size = 0;
  off_t new_size = 0;
  // One hash for each backup_block bytes of the new ones.
  std::vector<std::uint64_t> new_blocks;
  // The hash of the new bytes from the old size to the end of the block it
  // falls in: a putting back of fewer old bytes over more new ones leaves
  // that block old, then new.
  std::uint64_t new_past_old = 0;
};

// Pages are written whole or not at all, and a page is a whole number of
// these.
inline constexpr off_t backup_block = 4096;

// The record as a backup begins with it, signed with `key`; its length does
// not depend on the old size.
std::string backup_record_text(const BackupRecord &record, const BackupKey &key);

// The hashes of the bytes of `file`, from its start to its end, a
// backup_block at a time; nothing when they cannot be read.
std::optional<std::vector<std::uint64_t>> block_hashes(int file);

// The hash of the bytes of `file` from `from` to the end of the block it
// falls in (or to the file's end); nothing when they cannot be read.
std::optional<std::uint64_t> hash_to_block_end(int file, off_t from);

// The record the backup open as `backup` begins with, and where its old
// bytes start; nothing when it has none signed with `key`, or when it is not
// whole (its size is not the record's and the old bytes').
struct ReadBackup {
  BackupRecord record;
  off_t old_bytes_at = 0;
};
std::optional<ReadBackup> read_backup(int backup, const BackupKey &key);

// `mixed`: new bytes over a part of the old, or old ones put back over a
// part of the new.
enum class Holds { old_bytes, new_bytes, mixed, something_else };

// What the file open as `file` holds, against the backup open as `backup`.
Holds what_file_holds(int file, int backup, const ReadBackup &read);

}  // namespace vornel::files
