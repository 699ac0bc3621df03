#pragma once

// What the writer keeps of the replacements under way, so that a program
// that ends without waiting can give them all up at once
// (abandon_replacements): the temporary names they hold, and the files they
// are rewriting in place with the old bytes kept aside.

#include <sys/types.h>

#include <mutex>
#include <string>
#include <unordered_set>

namespace vornel::files {

// A file being rewritten in place: its new bytes go into `file` chunk by
// chunk, each under the registry's lock, while `backup` (named
// `backup_path`) holds the `old_size` bytes it had.
struct InPlaceRewrite {
  int file = -1;
  int backup = -1;
  std::string backup_path;
  off_t old_size = 0;
  bool touched = false;  // some new bytes are in the file
};

// A replacement puts its file in place, and writes into a file in place,
// only while holding the lock, so that once abandon_replacements() has taken
// it, none does any more.
struct Replacements {
  std::mutex lock;
  bool abandoned = false;
  std::unordered_set<std::string> named;
  std::unordered_set<InPlaceRewrite *> in_place;
};

// Never destroyed: a writer thread may still run while the process exits.
Replacements &replacements();

// The folder holding `path`, and the name `path` has in it.
std::string folder_of(const std::string &path);
std::string name_in_folder(const std::string &path);

// Makes `to` hold the bytes of `from`, from the start of each whatever their
// offsets, and nothing more; false with errno set.
bool put_bytes(int from, int to);

// Makes the folder's entries durable: a rename or a new name is only on disk
// once its folder is.
void sync_folder(const std::string &folder);

}  // namespace vornel::files
