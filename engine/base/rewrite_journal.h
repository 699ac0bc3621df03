#pragma once

// The journal of rewrites in place under way: an entry in the user's data
// folder ("rewrites", the user's alone, beside the backup key) for each, on
// disk before the rewrite's first new byte goes in and crossed out once its
// backup goes. A program that ended before its rewrite did (a kill, a
// crash, a quit that did not wait, a power cut) leaves its entry, from which
// the user's next Vornel finds the backup when it starts, whichever folder
// the photo lies in and whatever its file system keeps.

#include <string>
#include <vector>

namespace vornel::files {

// A rewrite in place written down: the photo, and its backup (absolute
// paths).
struct JournalledRewrite {
  std::string photo;
  std::string backup;
};

// Writes down that `rewrite.photo` is being rewritten in place with its old
// bytes in `rewrite.backup`, on disk once it answers true. Where the user's
// data folder cannot be used (backup_key.h tells the user why), nothing is
// written down and the rewrite goes on: true all the same. false, with errno
// set, where the entry cannot be written.
bool journal_rewrite(const JournalledRewrite &rewrite);

// Crosses out the rewrite whose backup is at `backup`, where it is written
// down.
void forget_rewrite(const std::string &backup);

// The rewrites written down, as the journal holds them now.
std::vector<JournalledRewrite> journalled_rewrites();

}  // namespace vornel::files
