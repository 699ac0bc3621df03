#pragma once

// What both ways of replacing a file stand on (see file_replacement.h): bytes
// written and copied whole, folders flushed, and the writer's own temporary
// files, which nobody else can take, open or read, and which take a name
// without replacing anything.

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vornel::files {

// Whether a written file takes the time of the write, or keeps the access
// and modification times it had.
enum class FileTimes { renew, keep };

// Writes every byte, going on after short writes: at `at` when given (the
// file's own offset stays where it was), else at the file's offset. false
// with errno set (a write that takes nothing is ENOSPC).
bool write_all(int file, const void *bytes, std::size_t size, std::optional<off_t> at = std::nullopt);

// What failed, as errno tells it; a call that failed without saying why
// still failed (EIO).
int last_failure();
// The same for a call on a folder (creating, naming, renaming a file there):
// a refusal there is EPERM, as a sticky folder's is, so that it tells apart
// from the file's own (EACCES).
int folder_failure();

// Reads up to `size` bytes at `at`: the count (0 at the end), or -1 with
// errno set.
ssize_t read_some(int file, void *bytes, std::size_t size, off_t at);

// Copies the bytes of `from`, from `from_at` to its end, into `to` at
// `to_at`, a chunk at a time, handing `go_on` each chunk read before it is
// written (false stops the copy with ECANCELED), so that whoever copies can
// look at the bytes without reading them again. The count of bytes copied,
// or -1 with errno set. `to` keeps whatever it held past them.
off_t copy_bytes(int from, off_t from_at, int to, off_t to_at,
                 const std::function<bool(std::string_view chunk)> &go_on = {});

// The folder holding `path`, and the name `path` has in it.
std::string folder_of(const std::string &path);
std::string name_in_folder(const std::string &path);

// Whether the descriptor was opened for reading and writing both.
bool open_for_reading_and_writing(int fd);

// Renames `from` in the folder open as `folder` to `to`, where nothing holds
// `to` yet (EEXIST otherwise): a file system that cannot rename so gets a
// second name and loses the first. false with errno set.
bool rename_unless_taken(int folder, const std::string &from, const std::string &to);

// Makes the folder's entries durable: a new name, a rename or a removal is
// only on disk once its folder is. false with errno set.
bool sync_folder(const std::string &folder);

// A name for an entry of the writer's own: ".vornel-", 16 random lowercase
// letters or digits, then `suffix`. Short whatever the name of the file it
// serves, and one nobody can take in advance.
std::string unique_entry_name(std::string_view suffix);
bool unique_entry_name_matches(std::string_view name, std::string_view suffix);

// Whether a name in a folder is one of our temporary files: a unique entry
// name ending in ".tmp".
bool temporary_name_matches(std::string_view name);

// Whether the writer is to use named temporaries even where the folder takes
// unnamed ones (VORNEL_NAMED_TEMPORARIES): the path of file systems without
// them, for the tests and for checking that path by hand on an ordinary disk.
bool named_temporaries_forced();

// Closes a descriptor when it goes.
struct Descriptor {
  int fd = -1;
  explicit Descriptor(int opened) : fd(opened) {}
  Descriptor(const Descriptor &) = delete;
  Descriptor &operator=(const Descriptor &) = delete;
  ~Descriptor();
  int release();
};

// A file of the writer's being filled in a folder: without a name until it
// is whole where the file system has unnamed files, else under a temporary
// name (temporary_name_matches). It is created with the mode given, locked
// before anybody but its writer could open it (where the file system can
// lock files), and open for reading too. Closing it releases the lock; a
// temporary name it still holds when it goes is removed, on the thread that
// wrote it.
class Temporary {
 public:
  Temporary() = default;
  Temporary(const Temporary &) = delete;
  Temporary &operator=(const Temporary &) = delete;
  ~Temporary();

  // Creates it in `folder`; false with errno set.
  bool open(const std::string &folder, mode_t mode);
  int fd() const { return fd_; }
  // Gives the finished file the name `path`, which nothing may hold yet
  // (EEXIST otherwise): it is never put in anything's place. It holds no
  // temporary name afterwards.
  bool name_as(const std::string &path);
  // Puts the finished file in place of whatever `target` names; it holds no
  // temporary name afterwards.
  bool put_over(const std::string &target);
  // The descriptor, for the caller to close: the file's lock goes with it.
  int release();

 private:
  int fd_ = -1;
  std::string folder_;
  std::string path_;  // its temporary name, where it has one
};

}  // namespace vornel::files
