#pragma once

// The mark a rewrite in place leaves on the file it rewrites: an extended
// attribute naming its backup and what the file holds when it is whole (its
// old bytes or its new ones: their size and SHA-256), on disk before the
// first new byte goes in and taken off once the file holds old or new bytes
// whole again. A rewrite cut short (a kill, a crash, a failure whose old
// bytes could not go back) leaves the file marked, so that the next writer
// of the file — through whichever of its names, in whichever program of
// whichever user — finds the backup before it reads a half-written file, or,
// where the backup cannot be had, writes the file only once it is whole.
// Where the file system has no extended attributes, or no room for one more,
// nothing is marked, and only the journal of rewrites under way
// (rewrite_journal.h) finds the backup.
//
// The mark is text:
//
//   Vornel rewrite 2
//   old: 3145732 <64 hex digits: the SHA-256 of the old bytes>
//   new: 3150832 <64 hex digits: the SHA-256 of the size and block hashes
//                 of the new bytes (blocks_proof)>
//   backup: /home/ana/.local/share/Vornel/... (the rest of the text)
//
// The new bytes are proved by the block hashes the backup's record takes of
// them anyway, so that a rewrite reads and hashes them once. A mark of
// "Vornel rewrite 1", which an earlier Vornel may have left on a photo,
// gives the SHA-256 of the new bytes themselves, and is judged by it.

#include "base/backup_record.h"

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vornel::files {

// What a hash of bytes is taken over: the bytes themselves, or their block
// hashes (blocks_proof).
enum class Hashed { bytes, blocks };

// Bytes a file holds whole: how many, and their hash.
struct WholeBytes {
  off_t size = 0;
  BytesHash hash{};
  Hashed hashed = Hashed::bytes;
  bool operator==(const WholeBytes &) const = default;
};

// What a mark says of new bytes of `size` whose block hashes (backup_record.h)
// are `blocks`: the SHA-256 of the size and the hashes, each as 8 bytes,
// least significant first; nothing, with errno set, where it cannot be taken.
std::optional<WholeBytes> blocks_proof(off_t size, const std::vector<std::uint64_t> &blocks);

struct RewriteMark {
  std::string backup;  // an absolute path
  WholeBytes old_bytes;
  WholeBytes new_bytes;
  bool operator==(const RewriteMark &) const = default;
};

// Marks the file open as `file` as being rewritten, and flushes the mark to
// disk: `marked` once it is there, `unmarked` where the file system keeps no
// mark or has no room for it, `failed` with errno set.
enum class Marking { marked, unmarked, failed };
Marking mark_rewrite(int file, const RewriteMark &mark);

// Whether the file open as `file` has no mark where its file system keeps
// them: a mark it took was taken off since.
bool unmarked(int file);

// Whether the file the path names (links followed) surely has no mark: its
// file system says it has none, or keeps none. One call, which opens
// nothing, so that a look at a photo without a mark costs no more; false
// where it has one, or the question cannot be answered.
bool surely_unmarked(const std::string &path);

// The mark as text, as mark_rewrite writes it: "Vornel rewrite 2" where its
// new bytes are proved by their block hashes, "Vornel rewrite 1" where by
// the bytes themselves, as an earlier Vornel wrote it.
std::string mark_text(const RewriteMark &mark);

// The text of the mark on the file; nothing when it has none.
std::optional<std::string> rewrite_mark_text(int file);

// The mark `text` says, when it is one as mark_rewrite writes them, or as
// an earlier Vornel did.
std::optional<RewriteMark> parsed_rewrite_mark(std::string_view text);

// Whether the file open as `file` holds `bytes`, whole, by the hash they
// were given.
bool holds_whole(int file, const WholeBytes &bytes);

// Takes the mark off the file, where it has one.
void clear_rewrite_mark(int file);

// Whether an extended attribute is the mark: a copy of a file never takes it.
bool is_rewrite_mark(std::string_view attribute);

}  // namespace vornel::files
