#pragma once

// One change of a file at a time in this program, whichever mounts or names
// lead to it. A user-space (FUSE) file system shows each name of a file with
// a number of its own, and a lock taken through one name leaves the others
// free; a view of a folder (bindfs, mergerfs, an encrypted one) shows its
// files under a device number other than the folder's own, and a lock taken
// through the view holds nothing for the folder, nor for another view of it.
// Two changes of one file through two such names would each lock what looks
// like a file of its own, read the same old bytes and write over each other,
// or mix. Which of the program's files are one file cannot be told there by
// any number, so once the program has met such a file system, every change
// of a file in it waits for the one before it, wherever that one's file
// lies, from before the file is opened until its new bytes are in place, so
// that the second reads what the first wrote. A program that never meets
// one runs its changes side by side, kept apart by the file's lock alone
// (photo_lock.h).

#include <sys/statfs.h>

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

// This program's turn to change a file, held from its taking until it goes:
// the program's one turn once it has met a file system that tells names
// apart; before, a place among the changes under way without it, which the
// first change to need the one turn waits for; nothing where the path named
// no file then.
class FileSystemTurn {
 public:
  FileSystemTurn() = default;
  FileSystemTurn(FileSystemTurn &&other) noexcept;
  FileSystemTurn &operator=(FileSystemTurn &&other) noexcept;
  FileSystemTurn(const FileSystemTurn &) = delete;
  FileSystemTurn &operator=(const FileSystemTurn &) = delete;
  ~FileSystemTurn();

  // Whether this is the turn a change of the file open as `fd` needs: the
  // one turn where its file system tells names apart (one mounted at the
  // path since the turn was taken asks for it), else any but nothing (a file
  // made at the path since it was looked at may have other names already).
  // Has a file system that tells names apart tell the file's size and count
  // of names afresh, so that a change reads all that one through another
  // name wrote.
  bool covers(int fd) const;

 private:
  enum class Held { nothing, place, one_turn };
  friend struct TurnTaken take_file_system_turn(const std::string &path);
  explicit FileSystemTurn(Held held) : held_(held) {}
  void release();

  Held held_ = Held::nothing;
};

struct TurnTaken {
  FileSystemTurn turn;
  int error = 0;  // ECANCELED once the program gave its writes up
};

// Takes this program's turn to change the file at `path` (not a link: the
// file itself, or the folder a sweep puts backups back in). Once the program
// has met a file system that tells names apart, here or at any change
// before, waits for the one turn and for every change begun without it, for
// as long as they take (a slow disk's rewrite of a large photo included),
// until the program gives its writes up (abandon_replacements): a change
// that never returns keeps the others waiting, not the program from ending.
// Until then, a change of a file on a file system that tells names together
// only takes its place among those under way, for the one look at its file
// system it always took, and one where the path names no file takes nothing
// (a new file has no other name yet).
TurnTaken take_file_system_turn(const std::string &path);

}  // namespace vornel::files
