#pragma once

// What a backup of a rewrite in place says of itself: which file its old
// bytes are of, and what that file's new bytes were to be. A backup left by
// a writer that was killed goes back only into the very file it was taken
// from, and only while that file holds what the interrupted rewrite can
// have left there: its old bytes, its new ones, or the new ones written over
// a part of the old.
//
// A backup is the record, as text, then the old bytes:
//
//   Vornel backup 1
//   file: IMG_0042.JPG            (bytes below 0x20, 0x7f and '%' as %XX)
//   device: 2049
//   inode: 1573121
//   old size: 00000000000003145728
//   new size: 3149828
//   new blocks: <16 hex digits for each 4096 bytes of the new ones>
//   check: <16 hex digits for all of the above>
//   (an empty line)
//
// so that its last `old size` bytes are the file as it was.

#include <sys/types.h>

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
};

// Pages are written whole or not at all, and a page is a whole number of
// these.
inline constexpr off_t backup_block = 4096;

// The record as a backup begins with it; its length does not depend on the
// old size.
std::string backup_record_text(const BackupRecord &record);

// The hashes of the bytes of `file`, from its start to its end, a
// backup_block at a time; nothing when they cannot be read.
std::optional<std::vector<std::uint64_t>> block_hashes(int file);

// The record the backup open as `backup` begins with, and where its old
// bytes start; nothing when it has none, or when it is not whole (its size is
// not the record's and the old bytes').
struct ReadBackup {
  BackupRecord record;
  off_t old_bytes_at = 0;
};
std::optional<ReadBackup> read_backup(int backup);

enum class Holds { old_bytes, new_bytes, new_over_part_of_old, something_else };

// What the file open as `file` holds, against the backup open as `backup`.
Holds what_file_holds(int file, int backup, const ReadBackup &read);

}  // namespace vornel::files
