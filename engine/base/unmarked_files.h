#pragma once

// Whether a file carries no rewrite's mark (rewrite_mark.h), and whether
// that holds while its status stays as its reader found it: a mark set or
// taken off, by whoever and through whichever name, stamps the file's
// status change time, and a photo torn by a rewrite had its new bytes
// written after its mark. So a reader that keeps the status it found a
// file unmarked by asks no more of it while that status stays.

#include <sys/stat.h>

#include <string>

namespace vornel::files {

enum class Unmarked {
  no,               // it may carry a mark
  now,              // it carries none, but its status changed too lately to tell a mark set since
  while_unchanged,  // it carries none while its size, modification and change times stay as seen
};

// Whether the file at `path` (links followed), whose status the caller took
// by that path just before as `seen`, surely carries no mark (surely_unmarked).
Unmarked unmarked_as_seen(const std::string &path, const struct stat &seen);

}  // namespace vornel::files
