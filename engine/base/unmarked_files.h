#pragma once

// The files a look found without a rewrite's mark (rewrite_mark.h), each
// remembered by the status it had then, so that a library looked at again
// costs no call beyond the status its reader takes anyway. A mark set or
// taken off, by whoever and through whichever name, stamps the file's
// status change time; and a photo torn by a rewrite had its new bytes
// written after its mark. While a file's status stays as it was, it still
// has no mark.

#include <sys/stat.h>

#include <string>

namespace vornel::files {

// Whether the file at `path` (links followed), whose status the caller took
// by that path just before as `seen`, surely has no mark (surely_unmarked):
// it had none when last found with this very status, or has none now.
bool surely_unmarked_as_seen(const std::string &path, const struct stat &seen);

}  // namespace vornel::files
