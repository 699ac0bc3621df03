#pragma once

// What becomes of a backup of a rewrite in place (in_place_rewrite.h) once
// its file holds old or new bytes whole again, by the writer that made it or
// by a later one: the backup is emptied, then its name goes.

#include "base/backup_record.h"

#include <optional>
#include <string>
#include <string_view>

namespace vornel::files {

// A backup's name in its file's folder: a unique entry name ending in
// ".backup" (unique_entry_name).
std::string unique_backup_name();
bool backup_name_matches(std::string_view name);

// Puts the old bytes of the backup open as `backup` back into the file open
// as `file`: whole, cut to their size and on disk, or false with errno set.
bool put_back(int backup, const ReadBackup &read, int file);

// Discards the backup open as `backup` under `path` once its old bytes are
// of no more use, and crosses its rewrite of the file open as `file` out of
// the journal (rewrite_journal.h). Its bytes go first, through the open file, so that
// whatever name it may end up under (somebody may rename it meanwhile) holds
// nothing that could be put back over newer ones; then `path` goes where it
// still names it (the same file, or, where the file system gives a file
// another inode number under another name, one with the same size and
// record), and the folder is flushed. false, with errno set, when the
// removal is not on disk.
bool discard_backup(const std::string &path, int backup, const ReadBackup &read, int file);

// Removes the backup open as `backup`, emptied by the writer that used it
// (which was stopped before its name went), where `path` still names it.
void remove_emptied_backup(const std::string &path, int backup);

// Lets the backup go once the file open as `file` holds its old bytes or
// its new ones whole and on disk again: the file's rewrite mark goes first
// (rewrite_mark.h), so that no writer looks for the backup any more, then
// the backup (discard_backup).
bool release_backup(const std::string &path, int backup, const ReadBackup &read, int file);

// What became of a backup and its photo once a writer looked at them:
// `whole`, the photo held its old or new bytes whole and the backup went;
// `put_back`, its old bytes went back over a mix and then the backup;
// `gone`, there was no backup to settle (used, or put away by the user);
// `not_its_photo`, the file is not the one the backup is of; `stays`, the
// backup stays unused, and the photo may hold anything.
enum class Settled { whole, put_back, gone, not_its_photo, stays };
struct Settling {
  Settled settled = Settled::stays;
  std::string why;  // for not_its_photo and stays

  bool done() const { return settled == Settled::whole || settled == Settled::put_back || settled == Settled::gone; }
};

// Settles the backup open as `backup` under `path`, read as `read`, into
// the file open as `file`, which the caller locked, as judge_backup_into
// judges it (cut_short_judgement.h): when the file holds its old bytes or
// its new ones whole, they are flushed and the backup discarded; when it
// holds a mix of them, the old go back first, where `file` is open for
// writing.
//
// A file is found by the name or number the record gives (`record`), or,
// where neither leads to it, by what it holds (`mix`): then it is the
// backup's only where it holds a mix of the old and new bytes, which no
// other file can; a whole one may be a copy.
enum class FoundBy { record, mix };
Settling settle_backup_into(const std::string &path, int backup, const ReadBackup &read, int file,
                            FoundBy found = FoundBy::record);

}  // namespace vornel::files
