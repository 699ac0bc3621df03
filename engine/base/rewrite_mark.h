#pragma once

// The mark a rewrite in place leaves on the file it rewrites: an extended
// attribute naming its backup, on disk before the first new byte goes in and
// taken off once the file holds old or new bytes whole again. A rewrite cut
// short (a kill, a crash, a failure whose old bytes could not go back) leaves
// the file marked, so that the next writer of the file — through whichever
// of its names, in whichever program of whichever user — finds the backup
// before it reads a half-written file, whichever folder the backup is in.
// Where the file system has no extended attributes, nothing is marked, and
// only a sweep of the backup's folder finds it.

#include <optional>
#include <string>
#include <string_view>

namespace vornel::files {

// Marks the file open as `file` as being rewritten with its old bytes in
// the backup at `backup_path`, and flushes the mark to disk: true once it is
// there, or where the file system keeps no mark; false with errno set.
bool mark_rewrite(int file, const std::string &backup_path);

// The backup the mark on the file names; nothing when it has none.
std::optional<std::string> rewrite_mark(int file);

// Takes the mark off the file, where it has one.
void clear_rewrite_mark(int file);

// Whether an extended attribute is the mark: a copy of a file never takes it.
bool is_rewrite_mark(std::string_view attribute);

}  // namespace vornel::files
