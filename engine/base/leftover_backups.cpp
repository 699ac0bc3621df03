#include "base/leftover_backups.h"

#include "base/backup_file.h"
#include "base/backup_key.h"
#include "base/file_writing.h"
#include "base/photo_lock.h"
#include "base/private_file.h"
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

void settle_backup(const std::string &folder, const std::string &name, const std::vector<FolderEntry> &entries,
                   std::time_t now) {
  const std::string path = folder + "/" + name;
  // Open for writing too: a backup that has been used is emptied.
  const Descriptor backup(::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat status {};
  if (backup.fd < 0 || ::fstat(backup.fd, &status) != 0) return left_unused(path, "it cannot be opened as a file");
  if (const std::optional<const char *> why = why_not_private(backup.fd, status)) return left_unused(path, *why);
  if (held_by_writer(backup.fd, status, now)) return;
  // Emptied by the writer that used it, which was stopped before its name went.
  if (status.st_size == 0) {
    struct stat named {};
    if (::lstat(path.c_str(), &named) == 0 && named.st_ino == status.st_ino) ::unlink(path.c_str());
    return;
  }
  const std::optional<ReadBackup> read = read_backup(backup.fd, backup_key());
  if (!read || read->record.device != status.st_dev)
    return left_unused(path, "it does not carry a record this user's Vornel signed");
  const Descriptor file(open_recorded_file(folder, read->record, entries));
  if (file.fd < 0) return left_unused(path, "its photo is not in the folder");
  if (!lock_photo(file.fd, std::chrono::milliseconds{0})) return;  // a writer is on the photo
  if (const std::optional<std::string> why = settle_backup_into(path, backup.fd, *read, file.fd))
    left_unused(path, *why);
}

}  // namespace

void settle_leftover_backups(const std::string &folder, const std::vector<FolderEntry> &entries, std::time_t now) {
  for (const FolderEntry &entry : entries)
    if (backup_name_matches(entry.name)) settle_backup(folder, entry.name, entries, now);
}

}  // namespace vornel::files
