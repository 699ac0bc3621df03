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
//   Vornel rewrite 1
//   old: 3145732 <64 hex digits>
//   new: 3150832 <64 hex digits>
//   backup: /home/ana/.local/share/Vornel/... (the rest of the text)

#include "base/backup_record.h"

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace vornel::files {

// Bytes a file holds whole: how many, and their hash.
struct WholeBytes {
  off_t size = 0;
  BytesHash hash{};
  bool operator==(const WholeBytes &) const = default;
};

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

// The mark as text, as mark_rewrite writes it.
std::string mark_text(const RewriteMark &mark);

// The text of the mark on the file; nothing when it has none.
std::optional<std::string> rewrite_mark_text(int file);

// The mark `text` says, when it is one as mark_rewrite writes them.
std::optional<RewriteMark> parsed_rewrite_mark(std::string_view text);

// Whether the file open as `file` holds `bytes`, whole.
bool holds_whole(int file, const WholeBytes &bytes);

// Takes the mark off the file, where it has one.
void clear_rewrite_mark(int file);

// Whether an extended attribute is the mark: a copy of a file never takes it.
bool is_rewrite_mark(std::string_view attribute);

}  // namespace vornel::files
