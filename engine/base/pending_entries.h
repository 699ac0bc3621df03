#pragma once

// The journal's entries not yet settled (journalled_backups.h), as the start
// and the writers share them: each found by its name, and those of a photo
// by the photo's inode number, at a cost that does not grow with the
// journal, so that settling a journal costs time in proportion to its
// entries however many a disk that is not mounted leaves.

#include <sys/types.h>

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vornel::files {

// An entry not yet settled, `busy` while the start or a writer settles it,
// and the photo it names, once read (a writer on a file system whose
// numbers do not last looks for its entries by where their photos lie).
struct Pending {
  std::string name;
  ino_t inode = 0;
  bool busy = false;  // set through PendingEntries::set_busy alone
  std::optional<std::string> photo;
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
  // Every entry, for a writer whose file system cannot tell it its entries
  // by number.
  std::vector<Pending *> all();
  bool empty() const { return by_name_.empty(); }

 private:
  // A node's address lasts until it is removed: the other two point into it.
  std::unordered_map<std::string, Pending> by_name_;
  std::unordered_multimap<ino_t, Pending *> by_inode_;
  std::vector<Pending *> busy_;
};

}  // namespace vornel::files
