#pragma once

// A file is more than its bytes: another user may own it, a group may share
// it, and the desktop keeps tags, ratings, comments and access lists in its
// extended attributes. A copy written in its place takes all of that, so
// that the bytes are the only change; where the process may not carry
// something over, the copy ends up granting nobody more than the file did.

#include "base/expected.h"

#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

namespace vornel::files {

struct ExtendedAttribute {
  std::string name;
  std::string value;
};

// What of a file a copy takes besides its bytes.
struct FileLikeness {
  struct stat status {};
  // Every extended attribute that could be read, the access list
  // ("system.posix_acl_access") among them.
  std::vector<ExtendedAttribute> attributes;
  // The attributes could not be read (the file could not be opened), so the
  // file may have an access list that `attributes` lacks.
  bool attributes_unknown = false;
};

// The likeness of the file open as `file`.
FileLikeness likeness_of(int file);

// The likeness of the file at `path`, read through a descriptor that neither
// follows a link nor waits on a pipe; the status alone when the process may
// not read the file. Nothing when there is no file. When it cannot be opened
// for any other reason (too many open files, a link put there meanwhile, a
// lease), the errno of that: a copy made without its attributes and access
// list would not be like it.
Expected<std::optional<FileLikeness>, int> likeness_at(const std::string &path);

// Gives the open file `file` the owner, group, extended attributes and mode
// of `like` as far as the process may (only root gives a file to another
// user; a user gives it a group of their own), narrowing the mode where
// something could not be carried over. Times are the caller's: they change
// with every write.
void take_likeness(int file, const FileLikeness &like);

// What the copy may keep of the old file's mode, given what it carries.
struct ModeCarried {
  bool owner = true;  // the copy has the old file's owner
  bool group = true;  // and its group
  // The bits the owning group had when the mode's group bits are not what it
  // had: an access list's mask stands there, and the list did not come along
  // (or was never seen). Nothing when the group bits are the group's.
  std::optional<mode_t> owning_group_bits;
};

// The old file's mode, narrowed so that nobody the copy's owner, group and
// other bits now apply to gains access: each class gets no more than everyone
// who now falls into it had before, and the set-user and set-group bits go
// with an owner or group the copy does not keep.
mode_t mode_for_copy(mode_t old_mode, const ModeCarried &carried);

}  // namespace vornel::files
