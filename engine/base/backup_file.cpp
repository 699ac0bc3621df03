#include "base/backup_file.h"

#include "base/cut_short_judgement.h"
#include "base/file_writing.h"
#include "base/rewrite_journal.h"
#include "base/rewrite_mark.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string_view>
#include <vector>

namespace vornel::files {

namespace {

constexpr std::string_view backup_suffix = ".backup";

// How `path` holds the backup open as `backup`, whose record is the first
// `record_length` bytes.
enum class Named { same_file, same_record, not_at_all };

Named how_named(const std::string &path, int backup, off_t record_length) {
  struct stat held {};
  struct stat named {};
  if (::fstat(backup, &held) != 0 || ::lstat(path.c_str(), &named) != 0) return Named::not_at_all;
  if (named.st_dev == held.st_dev && named.st_ino == held.st_ino) return Named::same_file;
  // Some file systems (FUSE ones) number a file anew under each of its names,
  // and may show a count of names from before its temporary one went. Only
  // the user's own program can have written its signed record.
  if (!S_ISREG(named.st_mode) || named.st_uid != held.st_uid || named.st_size != held.st_size) return Named::not_at_all;
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  std::vector<char> ours(static_cast<std::size_t>(record_length));
  std::vector<char> theirs(ours.size());
  const bool same = file.fd >= 0 && read_some(backup, ours.data(), ours.size(), 0) == record_length &&
                    read_some(file.fd, theirs.data(), theirs.size(), 0) == record_length && ours == theirs;
  return same ? Named::same_record : Named::not_at_all;
}

std::string failure_text(const char *what) { return std::string(what) + " (" + std::strerror(last_failure()) + ")"; }

}  // namespace

std::string unique_backup_name() { return unique_entry_name(backup_suffix); }

bool backup_name_matches(std::string_view name) { return unique_entry_name_matches(name, backup_suffix); }

bool put_back(int backup, const ReadBackup &read, int file) {
  return copy_bytes(backup, read.old_bytes_at, file, 0) == read.record.old_size &&
         ::ftruncate(file, read.record.old_size) == 0 && ::fsync(file) == 0;
}

bool discard_backup(const std::string &path, int backup, const ReadBackup &read, int file) {
  const Named named = how_named(path, backup, read.old_bytes_at);
  if (::ftruncate(backup, 0) != 0) return false;
  if (named == Named::not_at_all) return true;
  // Whatever other names that file has keep nothing either.
  if (named == Named::same_record)
    if (const Descriptor file(::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        file.fd < 0 || ::ftruncate(file.fd, 0) != 0)
      return false;
  if (::unlink(path.c_str()) != 0 || !sync_folder(folder_of(path))) return false;
  forget_rewrite(path, read.record.inode, file);
  return true;
}

void remove_emptied_backup(const std::string &path, int backup) {
  struct stat named {};
  struct stat held {};
  if (::lstat(path.c_str(), &named) == 0 && ::fstat(backup, &held) == 0 && named.st_ino == held.st_ino)
    ::unlink(path.c_str());
}

bool release_backup(const std::string &path, int backup, const ReadBackup &read, int file) {
  clear_rewrite_mark(file);
  return discard_backup(path, backup, read, file);
}

Settling settle_backup_into(const std::string &path, int backup, const ReadBackup &read, int file, FoundBy found) {
  const Settling judged = judge_backup_into(path, backup, read, file, found);
  switch (judged.settled) {
    case Settled::whole:
      // Whole, but maybe still on their way to the disk: a writer or a
      // putting back cut short before its flush leaves them so.
      if (::fsync(file) != 0) return {Settled::stays, failure_text("its photo could not be flushed")};
      break;
    case Settled::put_back:
      if (!open_for_reading_and_writing(file)) return {Settled::stays, "this user may not write its photo"};
      if (!put_back(backup, read, file)) return {Settled::stays, failure_text("its old bytes could not be put back")};
      break;
    case Settled::gone:
    case Settled::not_its_photo:
    case Settled::stays: return judged;
  }
  if (!release_backup(path, backup, read, file))
    return {Settled::stays, failure_text("its removal could not be made durable")};
  return judged;
}

}  // namespace vornel::files
