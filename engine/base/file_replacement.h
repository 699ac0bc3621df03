#pragma once

// Files replaced whole, and nothing of ours left in a folder after a kill.
// One mechanism for every file the program writes beside the user's own:
// photos carrying marks, XMP sidecars, exports, settings and edits.
//
// replace_file writes a file one of two ways, chosen by what keeps the file
// the same file:
// - a new file renamed over the old one, where the process can give the new
//   file the old one's owner and group and the old one has no other name:
//   readers see the old file or the new one, never a part, and a kill at any
//   moment leaves the old one;
// - in place (in_place_rewrite.h), for another user's file the process may
//   write, one whose group it may not give, or one with other hard links:
//   the old bytes are first kept in a backup beside it, and then the new
//   ones written into the file itself, so that it keeps its owner, group,
//   attributes and every name. Readers may see a part of the new bytes
//   over the old while it is written, but no other writer. A kill leaves the file with its old bytes, its new
//   ones, or a mix of the two with the backup beside it, which the next
//   sweep of the folder puts back; a failure puts the old bytes back at once,
//   or, where it cannot, before the file is next read or written.
// Either way the file is locked (photo_lock.h) from before its old bytes are
// read until its new ones are in place: two writers of one file, through
// one name or two, in one program or two, of one user or two, each make
// their new bytes from what the other left whole. Where a file system shows
// a file's names as files of their own and a lock holds only the name it
// was taken through (FUSE, a view of a folder), no lock keeps two writers
// of one file apart: once this program has met such a file system, all of
// its changes and sweeps take turns (file_system_turns.h), whichever mounts
// lead to their files. Another program's writes there are kept out by
// nothing: a rewrite in place lets its backup go only once the file holds
// its new bytes.
// Both stand on the writer's own temporary files (file_writing.h).

#include "base/file_writing.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vornel::files {

// Puts the new contents into the open file; false, with errno set, when it
// cannot take them all.
using ContentWriter = std::function<bool(int file)>;

// What a change makes of a file's old bytes: the new contents, or nothing to
// write, `answer` then being the change's own (0: the file stays as it is).
struct ContentChange {
  ContentWriter write;
  int answer = 0;
};
// Makes the change from the file open as `file` for reading (from its start,
// by offset), -1 where there is no file yet.
using ContentChanger = std::function<ContentChange(int file)>;

// Changes the file at `path` under its lock: opens it, locks it, settles what
// a rewrite in place cut short left of it (a failure of this run's,
// unsettled_backups.h; a rewrite an earlier run journalled,
// settle_journalled_backups_of; the mark on the file,
// settle_cut_short_rewrite), hands it to `change`, and writes what that makes of it in its place by one
// of the two ways above before letting it go. A writer that had to wait for
// another reads the file the name holds once it is its turn. On any failure
// the old file keeps its bytes. The contents are written into an unnamed
// file in the target's folder, which gets a name only once it is whole and
// flushed to disk: the target's own when there is none yet (another writer
// that made one meanwhile has it read by `change` in turn), else a temporary
// one that is renamed over the target at once (or whose bytes go into the
// target in place). Where the file system has no unnamed files, the contents
// go to a hidden file named as temporary_name_matches() recognises. A
// symbolic link is written through, not replaced. A new file gets 0666 less
// the umask; the file that replaces an existing one is like it in all but
// its bytes (take_likeness: its owner and group where the process may give
// them, its extended attributes and access list, its mode, never granting
// more than before), and with FileTimes::keep it keeps its access and
// modification times, except where a file is rewritten in place by someone
// other than its owner: only the owner may set them, and the file takes the
// time of the write. A file the user may not write, an immutable one and an
// append-only one are refused as the file's (EACCES), one another writer
// holds past photo_lock_wait() with EBUSY (ETXTBSY where the holder is no
// writer of ours, see lock_photo, or where another writer wrote into it
// while it was rewritten in place), one a rewrite in place cut short left
// that cannot be put right with EUCLEAN or EOWNERDEAD
// (settle_cut_short_rewrite), a folder with EISDIR, anything
// else but a regular file with EINVAL. The first write into a folder, and
// the first after a while, sweeps it first (sweep_leftovers). Answers 0, the
// change's own answer, or the errno of what failed; ECANCELED once the
// program gave its writes up.
int change_file(const std::string &path, const ContentChanger &change, FileTimes times = FileTimes::renew);

// Replaces the contents of the file at `path` with what `write` puts in, as
// change_file does with a change that does not read the file.
int replace_file(const std::string &path, const ContentWriter &write, FileTimes times = FileTimes::renew);

// What a replacement's refusal says, in the program's words: EACCES is the
// file's own (the user may not write it), EPERM its folder's (no new file
// may go there, or the file may not be renamed over), EBUSY another writer's
// (it holds the file), ETXTBSY another program's lock on it or its bytes
// written into it during a rewrite in place, EUCLEAN a
// rewrite in place cut short whose backup cannot be put back, and
// EOWNERDEAD one that another user's program must put right
// (settle_cut_short_rewrite), ENOTRECOVERABLE one whose mark or backup no
// Vornel of anyone's can put right, EBADE one whose journal entry cannot be
// settled on a photo without a mark, data_folder_full and
// data_folder_refused (naming the folder at fault, as the journal was last
// refused). Nothing for any other answer.
std::optional<std::string> refusal_text(int answer);

// Writes a copy of the file `source` at `destination` by the new file's way,
// under a name nothing holds yet (EEXIST otherwise). The copy is like the
// source in all but its name, as a replacement is like the file it
// replaces, its access and modification times too. Only a regular file is
// copied (see open_regular_file): anything else answers EINVAL. Answers 0,
// or the errno of what failed.
int copy_file(const std::string &source, const std::string &destination);

// Gives up every replacement under way and refuses every later one, for a
// program that ends without waiting for its writes: one that has not yet put
// its file in place answers ECANCELED and leaves the old file as it was; a
// file being rewritten in place gets its old bytes back from its writer's
// own thread, which this waits for a fraction of a second at most. The
// calling thread makes no call on any file, so that a disk that answers late
// or never keeps no program from ending: a named temporary or a backup its
// writer had no time to remove is a leftover, as after a kill, which a later
// sweep of its folder settles.
void abandon_replacements();

// Looks through `folder` for what killed writers left:
// - removes our temporary files that no writer is still working on: the
//   running user's own (another user's are theirs to clean), whose lock is
//   free (a killed writer's lock goes with it), and
//   whose status last changed a minute before `now` or earlier, so that a
//   writer that has just created its file and not yet locked it keeps it.
//   The modification time says nothing here: a writer sets the old file's
//   back on its copy before the rename. Where the file system cannot lock
//   files, only those an hour old or older go. A temporary that is also its
//   file's name (a writer was killed between giving it that name and
//   removing its own) loses its own name alone;
// - settles the backups of rewrites in place cut short
//   (settle_leftover_backups).
// Anything else in the folder is left alone, whatever its name.
void sweep_leftovers(const std::string &folder, std::time_t now = std::time(nullptr));

// A photo whose rewrite in place was cut short and that a settling made
// whole again (its old bytes put back, or its old or new bytes found whole
// and flushed), by whichever step found it: the start (settle_backups_left),
// a writer of the photo, or a sweep of its folder. `photo` is the name it
// was settled through; what was made from its damaged bytes under any of its
// names (a thumbnail, a preview, marks) is to be made anew.
using PhotoPutRight = std::function<void(const std::string &photo)>;

// Sets the one listener told of every photo put right, from the thread that
// settled it (the start's, or a writer's); set before the first write.
void on_photo_put_right(PhotoPutRight listener);

// Settles, one after another on the calling thread, every rewrite in place
// that the user's program left unsettled in an earlier run (a kill, a crash,
// a quit that did not wait, a power cut), as its journal holds them: each
// photo holds its old or its new bytes whole again, and the listener
// (on_photo_put_right) is told. A photo that cannot be reached now (its disk
// is not mounted, its folder renamed) keeps its entry for the next start.
// A writer of a photo whose entry this is working on waits for it. The
// folder of each photo reached is swept then (sweep_leftovers, as of `now`):
// where the file system has no unnamed files, the writer cut short left its
// new bytes there under a temporary name.
void settle_backups_left(std::time_t now = std::time(nullptr));

// What a look at a photo found (cut_short_rewrite_of).
struct CutShortLook {
  // Why it may not be written now because a rewrite in place of it was cut
  // short and is not yet put right, as change_file would refuse it
  // (EUCLEAN, EOWNERDEAD, ENOTRECOVERABLE, EBADE), or 0.
  int refused = 0;
  // It carries no mark and the journal holds no entry of it, and so it
  // stays while its size, modification time and status change time stay as
  // the look was handed them (unmarked_files.h; the journal only loses
  // entries in a run): its reader need not look again until they change.
  bool unmarked_while_unchanged = false;
  // Not refused, it holds a mix of old and new bytes that a write would
  // first put its old ones back over: its reader has it put right
  // (put_right) before reading it, rather than show what it holds torn.
  bool put_right_first = false;
  friend bool operator==(const CutShortLook &, const CutShortLook &) = default;
};

// Whether the photo at `path` may be written now, or a rewrite in place of
// it was cut short. Reads the mark and the journal without settling
// anything, and the photo's bytes only where the mark or the journal name
// it: for showing the photo as cut short rather than what its torn bytes
// say. `seen` is the photo's status, taken by `path` (links followed) just
// before, as its reader takes it.
CutShortLook cut_short_rewrite_of(const std::string &path, const struct stat &seen);

// Puts right what a rewrite in place cut short left of the photo at `path`,
// as a write of it does first, and writes nothing else: a photo the start
// did not reach (the name its record gives gone or another file's) is made
// whole once it is looked at. 0, or the refusal a write would get.
int put_right(const std::string &path);

// The answer of a rewrite in place refused because the user's data folder's
// disk (the home's) has no room for its journal entry: not the photo's disk.
inline constexpr int data_folder_full = ENOSR;

// The answer of a rewrite in place refused because its journal entry
// cannot be kept in the user's data folder: the folder, or its "rewrites",
// is not the user's alone (data_folder.h), and a rewrite without its entry
// could be cut short with nothing to find it by at the next start.
inline constexpr int data_folder_refused = ENOANO;

}  // namespace vornel::files
