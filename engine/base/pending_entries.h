#pragma once

// The journal's entries not yet settled (journalled_backups.h), as the start
// and the writers share them: each found by its name, and those of a photo
// by the photo's inode number, at a cost that does not grow with the
// journal, so that settling a journal costs time in proportion to its
// entries however many a disk that is not mounted leaves.

#include "base/backup_record.h"

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vornel::files {

// An entry not yet settled, `busy` while the start or a writer settles it,
// and, once read, the sizes its photo can have (a writer or a look on a
// file system whose numbers do not last finds its entries by them);
// nothing where it could not be read.
struct Pending {
  std::string name;
  ino_t inode = 0;
  bool busy = false;  // set through PendingEntries::set_busy alone
  bool read = false;  // set through PendingEntries::set_read alone
  std::optional<SizesCutShort> sizes;
  // The photo's path where the start could not reach it in this run: a
  // later settling tries the entry again only once that path leads
  // somewhere.
  std::optional<std::string> unreached;
};

class PendingEntries {
 public:
  // Adds the entry named `name`, of the photo numbered `inode`; a name
  // already held is kept as it is.
  void add(std::string name, ino_t inode);
  // The entry named `name`; null where there is none.
  Pending *find(const std::string &name);
  void remove(const std::string &name);
  // The entries of photos numbered `inode`.
  std::vector<Pending *> of_inode(ino_t inode) const;
  void set_busy(Pending &entry, bool busy);
  // The busy entries: a few at most, whatever the journal holds.
  const std::vector<Pending *> &busy() const { return busy_; }
  std::vector<std::string> names() const;
  // The names of the entries not read yet.
  std::vector<std::string> unread() const;
  // Says what the entry's photo can be, once read.
  void set_read(Pending &entry, std::optional<SizesCutShort> sizes);
  // The entries read whose photo can have `size` bytes, for a writer or a
  // look whose file system cannot tell it its entries by number: the
  // entries that may be of any one photo are looked up, never all of them.
  std::vector<Pending *> of_size(off_t size) const;
  bool empty() const { return by_name_.empty(); }

 private:
  // A node's address lasts until it is removed: the others point into it.
  std::unordered_map<std::string, Pending> by_name_;
  std::unordered_multimap<ino_t, Pending *> by_inode_;
  // By the smallest size each photo can have; an entry whose photo can have
  // a size starts no further below it than the widest span of sizes.
  std::multimap<off_t, Pending *> by_smallest_;
  off_t widest_ = 0;
  std::vector<Pending *> busy_;
};

}  // namespace vornel::files
