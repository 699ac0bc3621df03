#pragma once

// Files replaced whole, and nothing of ours left in a folder after a kill.
// One mechanism for every file the program writes beside the user's own:
// photos carrying marks, XMP sidecars, exports, settings and edits.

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

enum class FileTimes { renew, keep };

// Replaces the file at `path` in one step: readers see the old file or the
// new one, never a part, and on any failure the old file stays byte for byte.
// The contents are written into an unnamed file in the target's folder, which
// gets a name only once it is whole and flushed to disk: the target's own
// when there is none yet, else a temporary one that is renamed over the
// target at once. A kill before then leaves nothing in the folder. Where
// the file system has no unnamed files, the contents go to a hidden file
// named as temporary_name_matches() recognises. A symbolic link is written
// through, not replaced. A new file gets 0666 less the umask; the file that
// replaces an existing one is like it in all but its bytes (take_likeness:
// its owner and group where the process may give them, its extended
// attributes and access list, its mode, never granting more than before),
// and with FileTimes::keep it keeps its access and modification times. The
// name is replaced, not the file: other hard links to it keep the old
// bytes. The first write into a folder, and the first after a while, removes
// the leftovers of earlier, killed writes there
// (remove_leftover_temporaries). Answers 0, or the errno of what failed.
int replace_file(const std::string &path, const ContentWriter &write, FileTimes times = FileTimes::renew);

// What a replacement's refusal of permission says, in the program's words:
// EACCES is the file's own (the user may not write it), EPERM its folder's
// (no new file may go there, or the file may not be renamed over). Nothing
// for any other answer.
std::optional<std::string_view> refusal_text(int answer);

// Writes a copy of the file `source` at `destination` in the same one step,
// under a name nothing holds yet (EEXIST otherwise). The copy is like the
// source in all but its name, as a replacement is like the file it
// replaces, its access and modification times too. Only a regular file is
// copied (see open_regular_file): anything else answers EINVAL. Answers 0,
// or the errno of what failed.
int copy_file(const std::string &source, const std::string &destination);

// Gives up every replacement under way and refuses every later one, for a
// program that ends without waiting for its writes: one that has not yet put
// its file in place answers ECANCELED and leaves the old file as it was, and
// the temporary names of all of them are removed. Returns once no replacement
// can still put a file in place; their threads may go on writing into files
// that no longer have a name.
void abandon_replacements();

// Writes every byte, going on after short writes; false with errno set (a
// write that takes nothing is ENOSPC).
bool write_all(int file, const void *bytes, std::size_t size);

// Whether a name in a folder is one of our temporary files: ".vornel-", 16
// lowercase letters or digits, ".tmp".
bool temporary_name_matches(std::string_view name);

// Removes our temporary files from `folder` that no writer is still working
// on: the running user's own (another user's are theirs to clean), whose
// lock is free (a killed writer's lock goes with it), and whose status last
// changed a minute before `now` or earlier, so that a writer that has just
// created its file and not yet locked it keeps it. The modification time
// says nothing here: a writer sets the old file's back on its copy before
// the rename. Where the file system cannot lock files, only those an hour
// old or older go. Anything else in the folder is left alone, whatever its
// name.
void remove_leftover_temporaries(const std::string &folder, std::time_t now = std::time(nullptr));

}  // namespace vornel::files
