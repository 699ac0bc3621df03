#include "base/leftover_backups.h"

#include "base/backup_file.h"
#include "base/backup_key.h"
#include "base/file_writing.h"
#include "base/photo_lock.h"
#include "base/private_file.h"
#include "base/put_right_listener.h"
#include "base/rewrite_mark.h"
#include "base/writer_log.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

namespace vornel::files {

namespace {

// Where the file system cannot lock files, a backup is taken for one its
// writer left only when it is an hour old: no rewrite takes that long.
constexpr std::time_t unlockable_backup_age = 3600;

}  // namespace

int open_photo(const std::string &path) {
  constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = ::open(path.c_str(), O_RDWR | flags);
  if (fd < 0 && (errno == EACCES || errno == EPERM)) fd = ::open(path.c_str(), O_RDONLY | flags);
  struct stat status {};
  if (fd >= 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

namespace {

// Opens the file at `path` as open_photo does when it may be the file the
// record is of (settle_backup_into tells); -1 otherwise. A folder's names
// are on the file system its backups lie on, whatever its device number is
// now.
int open_recorded(const std::string &path, const BackupRecord &record) {
  Descriptor photo(open_photo(path));
  struct stat status {};
  if (photo.fd >= 0 && ::fstat(photo.fd, &status) == 0 && status.st_ino == record.inode) return photo.release();
  return -1;
}

// The file the record is of, under the name it was written under or another
// one of the folder's; -1 when the folder has none.
int open_recorded_file(const std::string &folder, const BackupRecord &record, const std::vector<FolderEntry> &entries) {
  std::vector<std::string> names{record.file_name};
  for (const FolderEntry &entry : entries)
    if (entry.inode == record.inode && entry.name != record.file_name) names.push_back(entry.name);
  for (const std::string &name : names)
    if (const int fd = open_recorded(folder + "/" + name, record); fd >= 0) return fd;
  return -1;
}

}  // namespace

void left_unused(const std::string &path, const std::string &why) { log_note(path + " is left unused: " + why); }

namespace {

// Whether a writer is on the backup, or may be.
bool held_by_writer(int backup, const struct stat &status, std::time_t now) {
  if (::flock(backup, LOCK_EX | LOCK_NB) == 0) return false;
  return errno == EWOULDBLOCK || now - status.st_ctim.tv_sec < unlockable_backup_age;
}

// What a backup found under a name is to whoever found it.
enum class Judged { usable, missing, emptied, held, unusable };

// Opens the backup at `path` as `backup` (for writing too: a backup that has
// been used is emptied), judges it and reads its record into `read`; `why`
// says what makes it unusable.
Judged judge_backup(const std::string &path, Descriptor &backup, std::optional<ReadBackup> &read, std::string &why,
                    std::time_t now) {
  // Only a backup's name names one, and only a regular file is opened: a
  // path that anyone who may write the photo put in its mark may name a
  // device, which opening alone may act on.
  struct stat named {};
  if (!backup_name_matches(name_in_folder(path))) {
    why = "its name is not a backup's";
    return Judged::unusable;
  }
  const bool looked_at = ::lstat(path.c_str(), &named) == 0;
  if (!looked_at && errno == ENOENT) return Judged::missing;
  if (looked_at && !S_ISREG(named.st_mode)) {
    why = "it is not a file";
    return Judged::unusable;
  }
  if (looked_at) backup.fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (backup.fd < 0 && errno == ENOENT) return Judged::missing;
  struct stat status {};
  if (backup.fd < 0 || ::fstat(backup.fd, &status) != 0) {
    why = errno == EACCES ? "this user may not open it, as another user's Vornel leaves it"
                          : "it cannot be opened as a file";
    return Judged::unusable;
  }
  if (const std::optional<const char *> wrong = why_not_private(backup.fd, status)) {
    why = *wrong;
    return Judged::unusable;
  }
  if (held_by_writer(backup.fd, status, now)) return Judged::held;
  // Emptied by the writer that used it, which was stopped before its name went.
  if (status.st_size == 0) return Judged::emptied;
  read = read_backup(backup.fd, backup_key());
  if (read) return Judged::usable;
  why = "it does not carry a record this user's Vornel signed";
  return Judged::unusable;
}

void remove_emptied(const std::string &path, int backup) {
  struct stat named {};
  struct stat held {};
  if (::lstat(path.c_str(), &named) == 0 && ::fstat(backup, &held) == 0 && named.st_ino == held.st_ino)
    ::unlink(path.c_str());
}

void settle_backup(const std::string &folder, const std::string &name, const std::vector<FolderEntry> &entries,
                   std::time_t now) {
  const std::string path = folder + "/" + name;
  Descriptor backup(-1);
  std::optional<ReadBackup> read;
  std::string why;
  switch (judge_backup(path, backup, read, why, now)) {
    case Judged::usable: break;
    case Judged::emptied: return remove_emptied(path, backup.fd);
    case Judged::unusable: return left_unused(path, why);
    case Judged::missing:
    case Judged::held: return;
  }
  const Descriptor file(open_recorded_file(folder, read->record, entries));
  if (file.fd < 0) return left_unused(path, "its photo is not in the folder");
  if (!lock_photo(file.fd, std::chrono::milliseconds{0})) return;  // a writer is on the photo
  const Settling settling = settle_backup_into(path, backup.fd, *read, file.fd);
  if (settling.done())
    tell_put_right(folder + "/" + read->record.file_name);
  else
    left_unused(path, settling.why);
}

// Whether the user whose id is `user` may write the file with `status`:
// its owner, anyone where others may write it, or a member of its group
// where that may write it (an access list may let in more; that is not
// looked at).
bool may_write(uid_t user, const struct stat &status) {
  if (user == status.st_uid) return (status.st_mode & S_IWUSR) != 0;
  if ((status.st_mode & S_IWOTH) != 0) return true;
  if ((status.st_mode & S_IWGRP) == 0) return false;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd *found = nullptr;
  if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return false;
  int count = 64;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) {
    groups.resize(static_cast<std::size_t>(count));
    if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) return false;
  }
  groups.resize(static_cast<std::size_t>(count));
  return std::find(groups.begin(), groups.end(), status.st_gid) != groups.end();
}

// Whether the backup the mark on `file` names may be the backup another
// user's Vornel made, which that Vornel puts back when it next starts:
// another user's private file (a regular file, mode 0600, one name) beside
// the photo, of a user who may write the photo. A mark or backup that is
// anything else, no Vornel puts right.
bool may_be_anothers_backup(const RewriteMark &mark, int file) {
  struct stat backup {};
  struct stat photo {};
  if (!backup_name_matches(name_in_folder(mark.backup)) || ::lstat(mark.backup.c_str(), &backup) != 0 ||
      ::fstat(file, &photo) != 0)
    return false;
  // Beside one of the photo's names, on its file system.
  return backup.st_dev == photo.st_dev && S_ISREG(backup.st_mode) && (backup.st_mode & 07777) == 0600 &&
         backup.st_nlink == 1 && backup.st_uid != ::geteuid() && may_write(backup.st_uid, photo);
}

// What a writer is told of a marked photo that holds neither its old nor
// its new bytes whole and whose backup cannot be used.
int cut_short_answer(const RewriteMark &mark, int file) {
  struct stat backup {};
  const bool seen = ::lstat(mark.backup.c_str(), &backup) == 0;
  if (seen ? backup.st_uid == ::geteuid() : errno == ENOENT) return EUCLEAN;
  return may_be_anothers_backup(mark, file) ? EOWNERDEAD : ENOTRECOVERABLE;
}

}  // namespace

Settling settle_named_backup(const std::string &path, int file) {
  Descriptor backup(-1);
  std::optional<ReadBackup> read;
  std::string why;
  switch (judge_backup(path, backup, read, why, std::time(nullptr))) {
    case Judged::usable: break;
    case Judged::emptied: remove_emptied(path, backup.fd); return {Settled::gone, {}};
    // Used, put away by the user once they had looked at it, or on a disk
    // that is not there now.
    case Judged::missing: return {Settled::gone, {}};
    case Judged::held: return {Settled::stays, "another Vornel holds it"};
    case Judged::unusable: return {Settled::stays, why};
  }
  return settle_backup_into(path, backup.fd, *read, file);
}

void settle_leftover_backups(const std::string &folder, const std::vector<FolderEntry> &entries, std::time_t now) {
  for (const FolderEntry &entry : entries)
    if (backup_name_matches(entry.name)) settle_backup(folder, entry.name, entries, now);
}

int settle_cut_short_rewrite(int file, const std::string &path) {
  const std::optional<std::string> text = rewrite_mark_text(file);
  if (!text) return 0;
  const std::optional<RewriteMark> mark = parsed_rewrite_mark(*text);
  // Whoever else may write the file may write anything into it anyway.
  if (!mark) {
    log_note("a mark on a file is none of Vornel's and is taken off: " + *text);
    clear_rewrite_mark(file);
    return 0;
  }
  Settling settling = settle_named_backup(mark->backup, file);
  // A folder renamed, or mounted elsewhere, keeps the backup beside the
  // photo under its own name.
  if (const std::string beside = folder_of(path) + "/" + name_in_folder(mark->backup);
      settling.settled == Settled::gone && beside != mark->backup)
    settling = settle_named_backup(beside, file);
  if (settling.done() && settling.settled != Settled::gone) {
    tell_put_right(path);
    return 0;
  }
  // Without its backup, the file is written only where it is whole.
  if (holds_whole(file, mark->old_bytes) || holds_whole(file, mark->new_bytes)) {
    if (::fsync(file) != 0) return last_failure();
    clear_rewrite_mark(file);
    tell_put_right(path);
    return 0;
  }
  const std::string why = settling.settled == Settled::gone ? "it is gone" : settling.why;
  log_note("a photo marked as being rewritten with the backup " + mark->backup +
           " holds neither its old nor its new bytes whole, and is not written: " + why);
  return cut_short_answer(*mark, file);
}

int marked_cut_short(int file) {
  const std::optional<std::string> text = rewrite_mark_text(file);
  const std::optional<RewriteMark> mark = text ? parsed_rewrite_mark(*text) : std::nullopt;
  if (!mark || holds_whole(file, mark->old_bytes) || holds_whole(file, mark->new_bytes)) return 0;
  return cut_short_answer(*mark, file);
}

}  // namespace vornel::files
