#pragma once

// Files only the running user may read or write: the backups of rewrites in
// place and the key that signs them. Only such a file can have been written
// by the user's own program alone; another user who may write a file of the
// user's (through its group, its mode or an access list) could otherwise
// have put anything in it.

#include <sys/stat.h>

#include <optional>

namespace vornel::files {

// Makes the open file readable and writable by its owner alone, whatever the
// umask or the folder's default access list gave it.
bool make_private(int fd);

// Why the open file `fd` (`status`) is not the user's own private file: a
// regular file of the running user's, mode 0600, no access list, one name.
// Nothing when it is.
std::optional<const char *> why_not_private(int fd, const struct stat &status);

}  // namespace vornel::files
