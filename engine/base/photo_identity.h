#pragma once

// What tells a file apart from every other, as far as a file system lets a
// program tell: its inode number on its file system, its owner, and, where
// the file system keeps one, its birth time. A file system is told by its own
// identity where it has one that outlives a mount (most disk file systems
// derive it from their UUID), else by its device number, which is the
// mount's: btrfs, NFS and FUSE give each mount another, and a USB disk may
// come back as another block device. A record of a file that is to find it
// again after its disk was mounted anew must not rest on the device number
// alone, nor may it take a file of another file system that happens to have
// the same inode number for it.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vornel::files {

// When a file was made, as its file system tells.
struct BirthTime {
  std::int64_t seconds = 0;
  std::uint32_t nanoseconds = 0;
  bool operator==(const BirthTime &) const = default;
};

// When the file open as `file` was made; nothing where its file system does
// not tell.
std::optional<BirthTime> birth_time(int file);

// A birth time as records write it: seconds, a point and nine digits of
// nanoseconds, or "unknown" for none; and back (nothing for text not so
// written, a value holding nothing for "unknown").
std::string birth_time_text(const std::optional<BirthTime> &born);
std::optional<std::optional<BirthTime>> parsed_birth_time(std::string_view text);

struct PhotoIdentity {
  dev_t device = 0;
  std::optional<std::uint64_t> file_system;  // nothing where it has no identity of its own
  ino_t inode = 0;
  uid_t owner = 0;
  std::optional<BirthTime> born;  // nothing where the file system keeps none
};

// The identity of the file open as `file`; nothing where it cannot be looked at.
std::optional<PhotoIdentity> identity_of(int file);

// Why `now` is not the file `recorded` is of: another file system (its own
// identity where both tell one, else the device number), another inode
// number, another owner, or another birth time where the record tells one.
// Nothing when it is that file.
std::optional<const char *> why_not_same_file(const PhotoIdentity &recorded, const PhotoIdentity &now);

}  // namespace vornel::files
