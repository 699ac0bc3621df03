#include "base/leftover_backups.h"

#include "base/backup_file.h"
#include "base/backup_key.h"
#include "base/file_writing.h"
#include "base/photo_lock.h"
#include "base/private_file.h"
#include "base/rewrite_mark.h"
#include "base/writer_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

namespace vornel::files {

namespace {

// Where the file system cannot lock files, a backup is taken for one its
// writer left only when it is an hour old: no rewrite takes that long.
constexpr std::time_t unlockable_backup_age = 3600;

// Opens the file at `path` when it is the file the record is of: for
// reading and writing where the user may, else for reading; -1 otherwise.
int open_recorded(const std::string &path, const BackupRecord &record) {
  constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = ::open(path.c_str(), O_RDWR | flags);
  if (fd < 0 && (errno == EACCES || errno == EPERM)) fd = ::open(path.c_str(), O_RDONLY | flags);
  struct stat status {};
  if (fd >= 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_dev == record.device &&
      status.st_ino == record.inode)
    return fd;
  if (fd >= 0) ::close(fd);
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

void left_unused(const std::string &path, const std::string &why) { log_note(path + " is left unused: " + why); }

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
  backup.fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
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
  if (read && read->record.device == status.st_dev) return Judged::usable;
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
  if (const std::optional<std::string> unsettled = settle_backup_into(path, backup.fd, *read, file.fd))
    left_unused(path, *unsettled);
}

}  // namespace

void settle_leftover_backups(const std::string &folder, const std::vector<FolderEntry> &entries, std::time_t now) {
  for (const FolderEntry &entry : entries)
    if (backup_name_matches(entry.name)) settle_backup(folder, entry.name, entries, now);
}

int settle_cut_short_rewrite(int file) {
  const std::optional<std::string> path = rewrite_mark(file);
  if (!path) return 0;
  // Nothing but a backup of ours beside the file can be named so; whoever
  // else may write the file may write anything into it anyway.
  if (!path->starts_with('/') || !backup_name_matches(name_in_folder(*path))) {
    log_note("a mark on a file names no backup and is taken off: " + *path);
    clear_rewrite_mark(file);
    return 0;
  }
  Descriptor backup(-1);
  std::optional<ReadBackup> read;
  std::string why;
  switch (judge_backup(*path, backup, read, why, std::time(nullptr))) {
    case Judged::usable: break;
    // Used, or put away by the user once they had looked at it.
    case Judged::missing:
    case Judged::emptied: clear_rewrite_mark(file); return 0;
    case Judged::held: why = "another Vornel holds it"; [[fallthrough]];
    case Judged::unusable: left_unused(*path, why); return EUCLEAN;
  }
  if (const std::optional<std::string> unsettled = settle_backup_into(*path, backup.fd, *read, file)) {
    left_unused(*path, *unsettled);
    return EUCLEAN;
  }
  return 0;
}

}  // namespace vornel::files
