#include "base/file_likeness.h"

#include "base/rewrite_mark.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace vornel::files {

namespace {

// The access list travels as this attribute, in the kernel's own format.
constexpr const char *access_list_name = "system.posix_acl_access";

// What a call of the attribute family answers for `buffer` and `size` (size
// 0 asks how much it would need); nothing when it fails.
template <typename Call>
std::optional<std::string> sized_answer(const Call &call) {
  for (;;) {
    const ssize_t needed = call(nullptr, 0);
    if (needed < 0) return std::nullopt;
    std::string answer(static_cast<std::size_t>(needed), '\0');
    const ssize_t got = call(answer.data(), answer.size());
    if (got >= 0) {
      answer.resize(static_cast<std::size_t>(got));
      return answer;
    }
    if (errno != ERANGE) return std::nullopt;  // it grew meanwhile: ask again
  }
}

// The permissions of the list's owning-group entry: a version word, then
// entries of a tag and permissions (16 bits each) and an id (32 bits), all
// little-endian. A list that cannot be read gives the group nothing for sure.
mode_t owning_group_entry(const std::string &list) {
  constexpr std::size_t header = 4;
  constexpr std::size_t entry = 8;
  constexpr unsigned owning_group_tag = 0x04;
  const auto half_word = [&list](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(list[at])) |
           static_cast<unsigned>(static_cast<unsigned char>(list[at + 1])) << 8;
  };
  for (std::size_t at = header; at + entry <= list.size(); at += entry)
    if (half_word(at) == owning_group_tag) return static_cast<mode_t>(half_word(at + 2) & 07);
  return 0;
}

}  // namespace

FileLikeness likeness_of(int file) {
  FileLikeness like;
  ::fstat(file, &like.status);
  const std::optional<std::string> names =
      sized_answer([file](char *buffer, std::size_t size) { return ::flistxattr(file, buffer, size); });
  if (!names) {
    // A file system without extended attributes has no access list either.
    like.attributes_unknown = errno != ENOTSUP;
    return like;
  }
  for (std::size_t at = 0; at < names->size();) {
    const std::string name = names->c_str() + at;
    at += name.size() + 1;
    // Says the file itself is half written, which no copy of it is.
    if (is_rewrite_mark(name)) continue;
    const std::optional<std::string> value = sized_answer(
        [file, &name](char *buffer, std::size_t size) { return ::fgetxattr(file, name.c_str(), buffer, size); });
    if (value) {
      like.attributes.push_back({name, *value});
    } else if (name == access_list_name) {
      like.attributes_unknown = true;  // without its list, the mode cannot be read right
    }
  }
  return like;
}

Expected<std::optional<FileLikeness>, int> likeness_at(const std::string &path) {
  const int file = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (file >= 0) {
    FileLikeness like = likeness_of(file);
    ::close(file);
    return std::optional<FileLikeness>(std::move(like));
  }
  if (errno == ENOENT) return std::optional<FileLikeness>();
  if (errno != EACCES && errno != EPERM) return Expected<std::optional<FileLikeness>, int>::failure(errno);
  // A file the process may replace but not read.
  FileLikeness like;
  like.attributes_unknown = true;
  if (::stat(path.c_str(), &like.status) != 0) return std::optional<FileLikeness>();
  return std::optional<FileLikeness>(std::move(like));
}

void take_likeness(int file, const FileLikeness &like) {
  const struct stat &old = like.status;
  if (::fchown(file, old.st_uid, old.st_gid) != 0) ::fchown(file, static_cast<uid_t>(-1), old.st_gid);
  struct stat now {};
  const bool known = ::fstat(file, &now) == 0;
  ModeCarried carried;
  carried.owner = known && now.st_uid == old.st_uid;
  carried.group = known && now.st_gid == old.st_gid;
  // Set after the owner: changing it clears some of them (file
  // capabilities). Whatever the file system refuses stays behind.
  const ExtendedAttribute *list = nullptr;
  bool list_carried = false;
  for (const ExtendedAttribute &attribute : like.attributes) {
    const bool set = ::fsetxattr(file, attribute.name.c_str(), attribute.value.data(), attribute.value.size(), 0) == 0;
    if (attribute.name == access_list_name) {
      list = &attribute;
      list_carried = set;
    }
  }
  // A list the copy took from its folder's default is not the old file's.
  if (!list_carried) ::fremovexattr(file, access_list_name);
  if (list != nullptr && !list_carried) carried.owning_group_bits = owning_group_entry(list->value);
  if (list == nullptr && like.attributes_unknown) carried.owning_group_bits = 0;
  // Last: on a file with an access list the mode sets the list's owner,
  // mask and other entries.
  ::fchmod(file, mode_for_copy(old.st_mode, carried));
}

mode_t mode_for_copy(mode_t old_mode, const ModeCarried &carried) {
  mode_t special = old_mode & (S_ISUID | S_ISGID | S_ISVTX);
  const mode_t owner = (old_mode >> 6) & 07;
  mode_t group = (old_mode >> 3) & 07;
  mode_t other = old_mode & 07;
  if (carried.owning_group_bits) group &= *carried.owning_group_bits;
  if (!carried.owner) {
    // The old owner now falls among the group or the others. The new owner
    // is this process's user, who may set its own file's bits at will.
    group &= owner;
    other &= owner;
    special &= ~static_cast<mode_t>(S_ISUID);
  }
  if (!carried.group) {
    // The new group's members were among the others or the old group, and
    // the old group's members now are others.
    group &= other;
    other = group;
    special &= ~static_cast<mode_t>(S_ISGID);
  }
  return special | owner << 6 | group << 3 | other;
}

}  // namespace vornel::files
