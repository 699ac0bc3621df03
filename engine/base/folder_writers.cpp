#include "base/folder_writers.h"

#include <grp.h>
#include <pwd.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace vornel::files {

namespace {

constexpr const char *access_list = "system.posix_acl_access";
// No extended attribute is larger (XATTR_SIZE_MAX): one read holds any list.
constexpr std::size_t largest_attribute = 1 << 16;
constexpr std::uint32_t access_list_version = 2;
constexpr std::size_t header_size = 4;
constexpr std::size_t entry_size = 8;
constexpr std::uint16_t owner_entry = 0x01, named_user = 0x02, owning_group = 0x04, named_group = 0x08,
                        mask_entry = 0x10, others_entry = 0x20;
constexpr std::uint16_t write_permission = 0x02;
constexpr std::size_t entry_buffer = 1 << 14;

bool trusted_user(uid_t user) { return user == ::geteuid() || user == 0; }

// The user's login name, or nothing where the database does not know them.
std::string user_name() {
  std::vector<char> buffer(entry_buffer);
  struct passwd entry {};
  struct passwd *found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return {};
  return entry.pw_name;
}

// Whether the group database lists anybody but the user as a member of
// `gid`; so it does where it cannot be asked.
bool lists_others(gid_t gid, const std::string &user) {
  std::vector<char> buffer(largest_attribute);
  struct group entry {};
  struct group *found = nullptr;
  if (user.empty() || ::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
    return true;
  for (char **member = entry.gr_mem; *member != nullptr; ++member)
    if (user != *member) return true;
  return false;
}

// Whether anybody but the user and root has `gid` as their primary group.
// So it is where the user database cannot be walked whole: a walk that
// never meets the user did not see every user. The walk keeps its place in
// the process's state, so one goes at a time.
bool primary_group_of_others(gid_t gid) {
  static std::mutex walking;
  const std::lock_guard<std::mutex> hold(walking);
  std::vector<char> buffer(entry_buffer);
  struct passwd entry {};
  struct passwd *found = nullptr;
  bool met_user = false;
  bool others = false;
  ::setpwent();
  while (!others) {
    const int error = ::getpwent_r(&entry, buffer.data(), buffer.size(), &found);
    if (error == ENOENT || (error == 0 && found == nullptr)) break;
    others = error != 0 || (entry.pw_gid == gid && !trusted_user(entry.pw_uid));
    met_user = met_user || (error == 0 && entry.pw_uid == ::geteuid());
  }
  ::endpwent();
  return others || !met_user;
}

// Whether nobody but the user is in the group `gid`: their own primary
// group, which the database lists no other member of and gives no other
// user as theirs, as the group of one's own that a umask of 002 is meant for.
bool users_own_group(gid_t gid) {
  return gid == ::getegid() && !lists_others(gid, user_name()) && !primary_group_of_others(gid);
}

std::uint32_t little_endian(const unsigned char *bytes, int count) {
  std::uint32_t value = 0;
  for (int at = count - 1; at >= 0; --at) value = (value << 8) | bytes[at];
  return value;
}

// Whether a named user or group of the access list of the folder open as
// `fd` may write in it, its mask letting them (the caller's to know): a list
// that cannot be read or is not one the kernel would keep lets anybody in.
bool access_list_lets_others_write(int fd) {
  std::vector<unsigned char> list(largest_attribute);
  const ssize_t size = ::fgetxattr(fd, access_list, list.data(), list.size());
  if (size < 0) return errno != ENODATA && errno != ENOTSUP;
  const auto length = static_cast<std::size_t>(size);
  if (length < header_size || (length - header_size) % entry_size != 0 ||
      little_endian(list.data(), 4) != access_list_version)
    return true;
  for (std::size_t at = header_size; at < length; at += entry_size) {
    const auto tag = static_cast<std::uint16_t>(little_endian(&list[at], 2));
    const bool writes = (little_endian(&list[at + 2], 2) & write_permission) != 0;
    const auto id = little_endian(&list[at + 4], 4);
    if (tag == named_user && writes && !trusted_user(static_cast<uid_t>(id))) return true;
    if (tag == named_group && writes && !users_own_group(static_cast<gid_t>(id))) return true;
    if (tag != owner_entry && tag != named_user && tag != owning_group && tag != named_group && tag != mask_entry &&
        tag != others_entry)
      return true;
  }
  return false;
}

}  // namespace

bool others_may_write(int fd, const struct stat &status) {
  if ((status.st_mode & S_IWOTH) != 0) return true;
  // Under an access list the group bits are its mask, which bounds what its
  // named users and groups may do: without them, nobody named may write.
  if ((status.st_mode & S_IWGRP) == 0) return false;
  return !users_own_group(status.st_gid) || access_list_lets_others_write(fd);
}

}  // namespace vornel::files
