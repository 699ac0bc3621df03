/*
 * Brings an open file to owner-only access and tests for that state, both through the descriptor
 * rather than a path.
 */
#include "base/private_file.h"

#include <sys/xattr.h>
#include <unistd.h>

namespace vornel::files {

namespace {

constexpr const char *access_list = "system.posix_acl_access";

}  // namespace

bool make_private(int fd) {
  ::fremovexattr(fd, access_list);
  return ::fchmod(fd, 0600) == 0;
}

std::optional<const char *> why_not_private(int fd, const struct stat &status) {
  if (!S_ISREG(status.st_mode)) return "it is not a regular file";
  if (status.st_uid != ::geteuid()) return "it is another user's";
  if (status.st_nlink != 1) return "it has other names";
  // A size of 0 asks only for the list's length, so any length means one exists; mode 04600 fails
  // too.
  if ((status.st_mode & 07777) != 0600 || ::fgetxattr(fd, access_list, nullptr, 0) >= 0)
    return "others may read or write it";
  return std::nullopt;
}

}  // namespace vornel::files
