#pragma once

// Whether a photo that a rewrite in place left cut short is whole, is to
// have its old bytes put back, is another file than the one cut short, or is
// refused, and with which words: judged here alone, from the record of the
// rewrite (its backup's, or the mark's or journal entry's that names the
// backup), alike for the writers, the start, the sweep and the look, so that
// what the window shows is what a write would do.
//
// As SQLite trusts a hot journal by the checksums in it rather than by the
// inode of the database, a backup is trusted for what its signed record's
// hashes prove of a file's bytes. The numbers a file system hands out
// (device, inode) find a photo fast, and prove it is the one only where they
// last: a file system with no identity of its own (a file-system id of 0, as
// tmpfs has) or a user-space one (FUSE) may number a file anew at each mount
// and under each of its names. There the file named beside the backup, on
// the file system the backup lies on now, is the photo when its bytes are
// the old or the new ones at each block's place. A backup never goes into a
// file of another file system than its own.

#include "base/backup_file.h"
#include "base/backup_record.h"
#include "base/file_writing.h"
#include "base/rewrite_journal.h"
#include "base/rewrite_mark.h"

#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace vornel::files {

// Whether the numbers the file system of the file open as `file` hands out
// outlast a mount and tell a file's names together: false on a file system
// with no identity of its own and on a user-space one.
bool numbers_last(int file);
bool numbers_last_at(const std::string &path);

// The paths of the names in `folder` numbered `inode`, as the folder's
// listing tells: where the numbers last, the names of that file there.
std::vector<std::string> names_numbered(const std::string &folder, ino_t inode);

// Whether `path` names the file open as `file` now, as far as the numbers
// tell: under the name it was opened by, they do on every file system.
bool names_file(const std::string &path, int file);

// How the file open as `file` is known to be the one whose backup, open as
// `backup` under `backup_path`, has `record`: by the numbers that last (its
// inode number, on the file system the backup lies on), or, where they do
// not last, as the file named beside the backup, to be proved by its bytes;
// `why` it is not, where neither. Either way on the backup's file system,
// of the recorded owner, and born when the record says where both tell.
enum class Proof { identity, bytes, none };
struct PhotoProof {
  Proof proof = Proof::none;
  const char *why = "";
};
PhotoProof proof_of_photo(int file, const BackupRecord &record, int backup, const std::string &backup_path);

// What a settling of the backup open as `backup` under `path`, read as
// `read`, would make of the file open as `file`, without acting: `whole`
// where it holds its old or new bytes whole, `put_back` where it holds a mix
// of them, `not_its_photo` where it is not proved the backup's file, `stays`
// (with why) where the backup is not to be used on it, as `found`
// (backup_file.h) allows.
Settling judge_backup_into(const std::string &path, int backup, const ReadBackup &read, int file,
                           FoundBy found = FoundBy::record);

// Whether a backup is settled by a writer (the start's, the sweep's) or only
// judged, for the look, which opens nothing for writing.
enum class Act { settle, look };

// What a backup found under a name is.
enum class Judged { usable, missing, emptied, held, unusable };

// Opens the backup at `path` as `backup` (for writing too where `act`
// settles: a backup that has been used is emptied), judges it and reads its
// record into `read`; `why` says what makes it unusable. `now` tells a
// backup whose writer may still be on it where nothing can be locked. Only
// a settling finds a backup `held`: the look takes no lock on it.
Judged judge_backup(const std::string &path, Act act, Descriptor &backup, std::optional<ReadBackup> &read,
                    std::string &why, std::time_t now);

// Settles the backup at `path` into the file open as `file` (which the
// caller locked) as settle_backup_into does, or, for the look, says what
// that would do; `gone` where there is no backup there.
Settling backup_at(const std::string &path, int file, Act act);

// What a rewrite cut short makes of a photo: `settling` of its backup;
// `whole`, its backup not to be had, it holds the old or new bytes the
// record names whole; `answer`, the refusal where it is neither (0: not
// refused); `of_another_file`, a journal entry of another file than this
// one, which waits for its photo.
struct CutShort {
  Settling settling;
  bool whole = false;
  int answer = 0;
  bool of_another_file = false;
  // Found by its bytes alone: its backup's record could not be had to tell
  // the file from its photo.
  bool record_unreachable = false;

  bool put_right() const { return settling.done() && settling.settled != Settled::gone; }
};

// What the look tells of a photo from a judgement of it: the writer's
// refusal (0: none), and whether a write would first put the backup's old
// bytes back into it, which it holds torn until then.
struct Looked {
  int refused = 0;
  bool puts_back = false;
};
Looked looked(const CutShort &judged);

// What the mark on the file open as `file`, named `path`, makes of it: its
// backup is the one it names, or one of that name beside `path` (its folder
// renamed, or mounted elsewhere). A refusal says EOWNERDEAD only where the
// backup can be another user's Vornel's, ENOTRECOVERABLE where it is
// another user's file that cannot be one, and EUCLEAN else.
CutShort judge_mark(int file, const RewriteMark &mark, const std::string &path, Act act);

// What the journal entry makes of the file open as `file`: an entry of
// another file waits for it; one of this file is settled by its backup, or
// crossed out where the file is whole (or its owner took off the mark it
// took), and refused with EBADE else (0 where the file still carries the
// mark, whose judgement answers for it).
CutShort judge_entry(int file, const JournalEntry &entry, Act act);

// What the journal entry makes of the file open as `file`, on a file system
// whose numbers do not last, that the name the entry gives does not lead to
// (gone, renamed, another file under it): the entry's photo, settled by its
// backup, where it holds a mix of the backup's old and new bytes; another
// file where it holds anything else (a whole one may be a copy, and is
// written as it is); refused with EBADE, `record_unreachable`, where the
// backup cannot be had and the file holds neither bytes whole at a size the
// photo can have: nothing tells it apart from the photo cut short then.
// Reads nothing of a file of a size the photo cannot have.
CutShort judge_entry_by_bytes(int file, const JournalEntry &entry, Act act);

// Whether the entry names the file open as `file` by what tells it apart:
// its identity where the numbers last, else its path, which names it now,
// with its owner and, where both tell one, its birth time.
bool entry_is_of(const JournalEntry &entry, int file);

}  // namespace vornel::files
