/*
 * Entries live as nodes of one map keyed by name; the inode index, the size index and the busy
 * list hold bare pointers into those nodes. An entry joins the inode index when added, the size
 * index once read with sizes, and the busy list while busy, and removal takes it out of each.
 * Nothing here locks, so threads sharing an object must take turns by their own means.
 */
#include "base/pending_entries.h"

#include <algorithm>
#include <utility>

namespace vornel::files {

void PendingEntries::add(std::string name, ino_t inode) {
  // The key is a copy of `name`, which leaves the string itself free to be moved into the entry
  // below.
  const auto [added, is_new] = by_name_.try_emplace(name);
  if (!is_new) return;
  added->second.name = std::move(name);
  added->second.inode = inode;
  by_inode_.emplace(inode, &added->second);
}

Pending *PendingEntries::find(const std::string &name) {
  const auto found = by_name_.find(name);
  return found == by_name_.end() ? nullptr : &found->second;
}

namespace {

// Takes `entry` out of `index`, where it is under `key`.
template <typename Index>
void erase_entry(Index &index, const typename Index::key_type &key, const Pending *entry) {
  const auto [first, last] = index.equal_range(key);
  for (auto at = first; at != last; ++at)
    if (at->second == entry) {
      index.erase(at);
      return;
    }
}

}  // namespace

void PendingEntries::remove(const std::string &name) {
  const auto found = by_name_.find(name);
  if (found == by_name_.end()) return;
  Pending *const entry = &found->second;
  // The indexes are cleared while the node still exists: their keys are read from it, and a
  // pointer left behind would dangle.
  erase_entry(by_inode_, entry->inode, entry);
  if (entry->sizes) erase_entry(by_smallest_, entry->sizes->smallest, entry);
  std::erase(busy_, entry);
  by_name_.erase(found);
}

std::vector<Pending *> PendingEntries::of_inode(ino_t inode) const {
  std::vector<Pending *> entries;
  const auto [first, last] = by_inode_.equal_range(inode);
  for (auto at = first; at != last; ++at) entries.push_back(at->second);
  return entries;
}

void PendingEntries::set_busy(Pending &entry, bool busy) {
  if (entry.busy == busy) return;
  entry.busy = busy;
  if (busy)
    busy_.push_back(&entry);
  else
    std::erase(busy_, &entry);
}

std::vector<std::string> PendingEntries::names() const {
  std::vector<std::string> names;
  names.reserve(by_name_.size());
  for (const auto &[name, entry] : by_name_) names.push_back(name);
  return names;
}

std::vector<std::string> PendingEntries::unread() const {
  std::vector<std::string> names;
  for (const auto &[name, entry] : by_name_)
    if (!entry.read) names.push_back(name);
  return names;
}

// An entry read without sizes counts as read but stays out of the size index, so of_size never
// gives it.
void PendingEntries::set_read(Pending &entry, std::optional<SizesCutShort> sizes) {
  if (entry.read) return;
  entry.read = true;
  entry.sizes = sizes;
  if (!sizes) return;
  by_smallest_.emplace(sizes->smallest, &entry);
  widest_ = std::max(widest_, sizes->largest - sizes->smallest);
}

std::vector<Pending *> PendingEntries::of_size(off_t size) const {
  std::vector<Pending *> entries;
  // With a widest span of 300 and a size of 1000 the walk starts at 700: an entry starting lower
  // ends below 1000. One of 700 to 1000 is taken, one of 800 to 900 passed over.
  const off_t lowest = size < widest_ ? 0 : size - widest_;
  for (auto at = by_smallest_.lower_bound(lowest); at != by_smallest_.end() && at->first <= size; ++at)
    if (at->second->sizes->largest >= size) entries.push_back(at->second);
  return entries;
}

}  // namespace vornel::files
