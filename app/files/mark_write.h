#pragma once

#include <QByteArray>

#include <optional>
#include <variant>

namespace vornel::bridge {

// Why a photo's ratings and flags could not be stored, which the user is
// told in so many words: each asks for something else of them.
enum class MarkWriteFailure {
  // The XMP the file holds cannot be read whole: replacing it would lose
  // whatever the reader skipped, so the file was left as it was.
  unreadableMetadata,
  // The file's format has no XMP this program can write (HEIC, HEIF, TIFF).
  unsupportedFormat,
  // The system refused to write the photo's folder (or its disk is read-only).
  noPermission,
  // The user may not write the file itself (its sidecar, for a RAW photo):
  // it was left as it was.
  fileNotWritable,
  // A RAW photo without a sidecar belongs to another user who keeps this
  // one from writing it: a new sidecar would be this user's file, which
  // its owner could then not write. Nothing was made.
  photoNotWritable,
  // The disk is full.
  noSpace,
  // Another writer (another Vornel, or this one under another name of the
  // file) held the file for longer than the writer waits: the file was left
  // as that writer leaves it.
  busy,
  // Something that is not a writer of ours (a program reading it under a
  // lock) held the file for longer than the writer waits.
  heldByAnotherProgram,
  // A rewrite in place of the file was cut short (a kill, a crash), its
  // backup cannot be put back by this Vornel (it is gone, or the file holds
  // other bytes since) and the file holds neither its old nor its new bytes
  // whole: writing it now would make its half-written bytes for good, so it
  // was left as it is until the user has looked at it and taken its mark
  // off.
  cutShort,
  // As cutShort, where the backup is another user's: their Vornel puts the
  // file right when it next starts.
  cutShortByAnotherUser,
  // As cutShort, where the mark or the backup is one that no Vornel can put
  // right (not the user's own, nor another user's that their Vornel would).
  cutShortForGood,
  // As cutShort, where the rewrite's journal entry names a backup that
  // cannot be used, on a file without a mark that would tell its bytes.
  backupUnusable,
  // The disk of the user's home, where the journal of rewrites in place
  // lives, is full: not the photo's disk.
  homeFull,
  // The user's data folder, where the journal of rewrites in place lives,
  // is not the user's alone: a rewrite without its record is not made.
  dataFolderRefused,
  // The file is too large to be rewritten in place (over 4 GiB).
  tooLarge,
  // The file's XMP with the marks would outgrow the room its format gives
  // it (a JPEG segment holds 64 KB), so the file was left as it was.
  metadataTooLarge,
  // The program quit before the write was done and gave it up: the file
  // keeps the marks it had.
  abandoned,
  // Anything else: the file is gone or could not be read.
  other,
};

// A write of a photo's marks: stored, or why not.
class MarkWrite {
 public:
  MarkWrite() = default;
  MarkWrite(MarkWriteFailure failure) : failure_(failure) {}

  bool stored() const { return !failure_; }
  explicit operator bool() const { return stored(); }
  const std::optional<MarkWriteFailure> &failure() const { return failure_; }
  bool operator==(const MarkWrite &) const = default;

 private:
  std::optional<MarkWriteFailure> failure_;
};

// Bytes made on the way to storing marks (a packet, a whole file), or why
// they could not be made.
using MarkBytes = std::variant<QByteArray, MarkWriteFailure>;

// The failure a system error number (errno) of a failed read or write means.
MarkWriteFailure markWriteFailureFromErrno(int error);

// The file writer's answer that the failure stands for, where the writer
// has words of its own for it (refusalText in file_contents.h).
std::optional<int> writerRefusal(MarkWriteFailure failure);

}  // namespace vornel::bridge
