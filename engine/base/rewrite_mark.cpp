#include "base/rewrite_mark.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>

namespace vornel::files {

namespace {

constexpr const char *mark_name = "user.vornel.rewrite";

}  // namespace

bool mark_rewrite(int file, const std::string &backup_path) {
  // Whichever folder the next writer works in.
  const std::string path = std::filesystem::absolute(backup_path).lexically_normal().string();
  if (::fsetxattr(file, mark_name, path.data(), path.size(), 0) != 0)
    return errno == ENOTSUP;  // a file system without extended attributes
  return ::fsync(file) == 0;
}

std::optional<std::string> rewrite_mark(int file) {
  std::string path(PATH_MAX, '\0');
  const ssize_t length = ::fgetxattr(file, mark_name, path.data(), path.size());
  if (length < 0) return std::nullopt;
  path.resize(static_cast<std::size_t>(length));
  return path;
}

void clear_rewrite_mark(int file) { ::fremovexattr(file, mark_name); }

bool is_rewrite_mark(std::string_view attribute) { return attribute == mark_name; }

}  // namespace vornel::files
