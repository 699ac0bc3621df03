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
//   Vornel backup 3
//   file: IMG_0042.JPG            (bytes below 0x20, 0x7f and '%' as %XX)
//   device: 2049
//   inode: 1573121
//   owner: 1000
//   born: 1797492387.637632211    (seconds and nanoseconds; "unknown" where
//                                  the file system does not tell)
//   old size: 00000000000003145728
//   old bytes: <64 hex digits: the SHA-256 of the old bytes>
//   new size: 3149828
//   new blocks: <16 hex digits for each 4096 bytes of the new ones>
//   new past old: <16 hex digits for the new bytes from the old size to the
//                  end of its block>
//   check: <64 hex digits: the HMAC-SHA256 of all of the above under the
//           user's backup key (backup_key.h)>
//   (an empty line)
//
// so that its last `old size` bytes are the file as it was. The old size and
// the hash of the old bytes take the same room whatever they are, so that
// the record can be written whole once the old bytes are copied after the
// room it takes. Only the user's own program can sign a record: a backup
// whose check fails is nobody's to use, and nothing of its record is read
// before the check is found right. The device and inode number alone do not
// tell the file: once it is removed, another user may make one of theirs
// under the same number, so the record names the owner and, where the file
// system keeps it, the birth time too; and it covers the old bytes, so that
// a signed record carried by other bytes of the same length puts none back.

#include <sys/types.h>

#include "base/backup_key.h"
#include "base/photo_identity.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vornel::files {

using BytesHash = std::array<unsigned char, 32>;  // SHA-256

struct BackupRecord {
  std::string file_name;  // in the folder the backup shares with it
  dev_t device = 0;
  ino_t inode = 0;
  uid_t owner = 0;
  std::optional<BirthTime> born;  // nothing where the file system keeps none
  off_t old_size = 0;
  BytesHash old_hash{};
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

// The longest record read: the block hashes of new bytes of 4 GiB. A
// record is found by the empty line that ends it, and a backup that shows
// none within this many bytes has none.
inline constexpr std::size_t backup_record_limit = std::size_t{1} << 24;

// The record as a backup begins with it, signed with `key`; its length does
// not depend on the old size nor on the old bytes.
std::string backup_record_text(const BackupRecord &record, const BackupKey &key);

// The hash written as hex_text writes it (backup_key.h): 64 hex digits;
// nothing for anything else.
std::optional<BytesHash> hash_from_hex(std::string_view digits);

// The hash of `bytes`, held in memory; nothing where it cannot be taken.
std::optional<BytesHash> sha256_of(std::string_view bytes);

// The hash of the bytes of `file` from `from` to its end; nothing when they
// cannot be read.
std::optional<BytesHash> bytes_hash(int file, off_t from);

// Copies the bytes of `from`, from its start to its end, into `to` at
// `to_at` (copy_bytes, file_writing.h), taking their hash on the way, so
// that they are read once: how many were copied and their hash, or nothing
// with errno set.
struct HashedCopy {
  off_t size = 0;
  BytesHash hash{};
};
std::optional<HashedCopy> copy_hashed(int from, int to, off_t to_at);

// A line's text with bytes below 0x20, 0x7f and '%' as %XX, and back;
// nothing for text that is not so written.
std::string escaped_line(std::string_view text);
std::optional<std::string> unescaped_line(std::string_view text);

// The hashes of the bytes of `file`, from its start to its end, a
// backup_block at a time, and how many bytes they were, from one reading of
// them; nothing when they cannot be read.
struct BlockHashes {
  off_t size = 0;
  std::vector<std::uint64_t> blocks;
};
std::optional<BlockHashes> block_hashes(int file);

// The hash of the bytes of `file` from `from` to the end of the block it
// falls in (or to the file's end); nothing when they cannot be read.
std::optional<std::uint64_t> hash_to_block_end(int file, off_t from);

// The record the backup open as `backup` begins with, and where its old
// bytes start; nothing when it has none signed with `key`, or when it is not
// whole (its size is not the record's and the old bytes'). Its check is
// found right before any of its fields is read, and no more than
// backup_record_limit bytes are read for it. The old bytes themselves are
// not read: settling a backup checks them against their hash first.
// `fault`, where given, says why there is none: a record signed with the key
// that is not one as Vornel writes them was written by no Vornel of this
// user's as it stands, which the user is told apart from a foreign one.
struct ReadBackup {
  BackupRecord record;
  off_t old_bytes_at = 0;
};
enum class RecordFault { not_signed, malformed, not_whole };
std::optional<ReadBackup> read_backup(int backup, const BackupKey &key, RecordFault *fault = nullptr);

// What a backup whose record cannot be read is told as.
const char *record_fault_text(RecordFault fault);

// The sizes a file a rewrite from `old_size` bytes to `new_size` ones left
// cut short can have, from the smaller to the larger: new bytes go in from
// the start and the file takes their size once all are in, and old ones
// put back go the same way.
struct SizesCutShort {
  off_t smallest = 0;
  off_t largest = 0;
  bool hold(off_t size) const { return size >= smallest && size <= largest; }
};
SizesCutShort sizes_cut_short(off_t old_size, off_t new_size);

// `mixed`: new bytes over a part of the old, or old ones put back over a
// part of the new.
enum class Holds { old_bytes, new_bytes, mixed, something_else };

// What the file open as `file` holds, against the backup open as `backup`.
Holds what_file_holds(int file, int backup, const ReadBackup &read);

}  // namespace vornel::files
