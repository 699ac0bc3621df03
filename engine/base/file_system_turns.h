#pragma once

// One change at a time on a file system that cannot tell a file's names
// together. A user-space (FUSE) file system shows each name of a file with a
// number of its own, and a lock taken through one name leaves the others
// free: two changes of one file through two of its names would each lock
// what looks like a file of its own, read the same old bytes and write over
// each other, or mix. There, every change of a file in this program waits
// for the one before it on that file system (its device), from before the
// file is opened until its new bytes are in place, so that the second reads
// what the first wrote. Changes on a file system that keeps one number for
// all of a file's names and locks the file itself run side by side, kept
// apart by the file's lock alone (photo_lock.h).

#include <sys/statfs.h>
#include <sys/types.h>

#include <optional>
#include <string>

namespace vornel::files {

// Whether the file system described by `system` may show one file's names as
// files of their own, or hold a lock through one name that leaves the
// others free: FUSE, whatever it says of itself; a kernel file system known
// to keep one number per file under all its names never; any other without
// a file-system id, since network and virtual ones answer none and their
// numbers are the server's or made up as files are looked at.
bool names_told_apart(const struct statfs &system);

// names_told_apart for the file system holding `path`, links followed; false
// where nothing is there to ask.
bool names_told_apart_at(const std::string &path);

// This program's turn to change files on one file system, held from its
// taking until it goes; nothing where the file system tells names together.
class FileSystemTurn {
 public:
  FileSystemTurn() = default;
  FileSystemTurn(FileSystemTurn &&other) noexcept;
  FileSystemTurn &operator=(FileSystemTurn &&other) noexcept;
  FileSystemTurn(const FileSystemTurn &) = delete;
  FileSystemTurn &operator=(const FileSystemTurn &) = delete;
  ~FileSystemTurn();

  // Whether this is the turn a change of the file open as `fd` needs: the
  // one of its device where its file system tells names apart, else none.
  // A file system mounted at the path since the turn was taken, or taken
  // away, asks for another. Has the file system tell the file's size
  // afresh, so that a change reads all that one through another name wrote.
  bool covers(int fd) const;

 private:
  friend struct TurnTaken take_file_system_turn(const std::string &path);
  explicit FileSystemTurn(dev_t device) : device_(device) {}
  void release();

  std::optional<dev_t> device_;
};

struct TurnTaken {
  FileSystemTurn turn;
  int error = 0;  // ECANCELED once the program gave its writes up
};

// Waits for this program's turn at the file system holding the file at
// `path` (not a link: the file itself, or the folder a sweep puts backups
// back in) where it tells names apart, for as
// long as the change before it takes (a slow disk's rewrite of a large
// photo included), until the program gives its writes up
// (abandon_replacements): a change that never returns keeps the others on
// its file system waiting, not the program from ending. Takes nothing where
// the file system tells names together or the path names no file (a new
// file has no other name yet).
TurnTaken take_file_system_turn(const std::string &path);

}  // namespace vornel::files
