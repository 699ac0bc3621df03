#pragma once

// The journal of rewrites in place under way: an entry in the user's data
// folder ("rewrites", the user's alone, beside the backup key) for each, on
// disk before the rewrite's first new byte goes in, and crossed out once its
// photo holds its old or its new bytes whole again. A program that ended
// before its rewrite did (a kill, a crash, a quit that did not wait, a power
// cut) leaves its entry, from which the user's next Vornel finds the photo
// when it starts, whichever folder it lies in, whatever its file system
// keeps, and whatever became of its disk meanwhile.
//
// The journal is the record that recovery reads first: an entry says which
// photo (its path, and what tells it apart once its disk is mounted anew:
// photo_identity.h), where its backup is, and what the photo holds when it
// is whole, so that a photo whose backup cannot be had is still written only
// where it is whole. The mark on the photo (rewrite_mark.h) carries the same
// for another user's Vornel, and the sweep of the photo's folder finds the
// backup where the journal is not to be had.
//
// An entry is text, named after its backup and its photo's inode number
// (".vornel-<16 letters or digits>.<inode>.rewrite"), so that a writer finds
// the entries of its file from the names alone:
//
//   Vornel journal 2                        ("Vornel journal 1" where
//                                            the mark is "Vornel rewrite
//                                            1", as an earlier Vornel
//                                            wrote it)
//   photo: /home/ana/Photos/IMG_0042.JPG    (escaped as the backup's record
//                                            escapes a name)
//   device: 2049
//   file system: 5b1e7c0a93d2f411           ("unknown" where it has none)
//   inode: 1573121
//   owner: 1000
//   born: 1797492387.637632211              ("unknown" where not kept)
//   marked: yes                             ("no" where the photo took no
//                                            mark)
//   Vornel rewrite 2                        (the mark, as rewrite_mark.h
//   old: …                                   writes it)
//   new: …
//   backup: /home/ana/Photos/.vornel-….backup

#include "base/photo_identity.h"
#include "base/rewrite_mark.h"

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vornel::files {

struct JournalEntry {
  std::string photo;  // an absolute path
  PhotoIdentity identity;
  bool marked = false;  // whether the photo took the mark
  RewriteMark mark;
};

// Writes the entry down, on disk once it answers true. false, with errno
// set, where the entry cannot be written: data_folder_refused where the data
// folder or its "rewrites" is not the user's alone (data_folder.h; standard
// error says why, once), data_folder_full where its disk has no room
// (file_replacement.h): a rewrite without its record is not made.
bool journal_rewrite(const JournalEntry &entry);

// The journal's folder, where the user's settings place it
// ("<data folder>/rewrites"), for the words that send the user there.
std::string journal_folder_path();

// Why the last entry refused in this run (data_folder_refused) was: the
// rule's words, naming the folder at fault; before any, that the journal's
// folder is not the user's alone.
std::string journal_refusal();

// Crosses out the entry of the rewrite whose backup is at `backup`, of the
// photo numbered `inode`, where it is written down and names the photo open
// as `photo` (entry_is_of, cut_short_judgement.h). Not flushed: an entry
// left by a crash meanwhile names a photo that is whole, which the next
// start finds and crosses out again.
void forget_rewrite(const std::string &backup, ino_t inode, int photo);

// Crosses out the entry named `name` where it still says what `entry` says:
// its photo was found by its bytes under a name the entry does not give,
// and holds its old bytes whole again.
void forget_entry(const std::string &name, const JournalEntry &entry);

// An entry's name, and the inode number of the photo it is of.
struct JournalName {
  std::string name;
  ino_t inode = 0;
};

// The entries' names, as the journal holds them now: one reading of the
// folder, no entry opened.
std::vector<JournalName> journal_names();

// The entry named `name`: nothing where it is gone (`why` empty) or is not
// one of Vornel's (`why` says what is wrong with it).
std::optional<JournalEntry> read_journal_entry(const std::string &name, std::string &why);

// Reads each entry named in `names` as read_journal_entry does, the journal
// opened once for them all, and hands it to `read`.
using EntryRead =
    std::function<void(const std::string &name, const std::optional<JournalEntry> &entry, const std::string &why)>;
void read_journal_entries(const std::vector<std::string> &names, const EntryRead &read);

// Moves the entry named `name`, which is none of Vornel's, out of the
// journal's way (a name no entry has, in the same folder: "<name>.aside",
// or "<name>.aside.1" … where that is taken, never over anything), and
// says so on standard error.
void put_entry_aside(const std::string &name, const std::string &why);

}  // namespace vornel::files
