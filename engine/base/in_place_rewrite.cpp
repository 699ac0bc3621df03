#include "base/in_place_rewrite.h"

#include "base/backup_record.h"
#include "base/file_writing.h"
#include "base/replacements_under_way.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>

namespace vornel::files {

namespace {

constexpr std::string_view backup_suffix = ".backup";
// Where the file system cannot lock files, a backup is taken for one its
// writer left only when it is an hour old: no rewrite takes that long.
constexpr std::time_t unlockable_backup_age = 3600;
constexpr int name_attempts = 16;

// A backup with its name, held open (and locked) by its writer.
struct Backup {
  Descriptor file{-1};
  std::string path;
  off_t old_at = 0;
  off_t old_size = 0;
};

// Whether `fd` is the file `path` names, not a link to it.
bool names_file(const std::string &path, int fd) {
  struct stat named {};
  struct stat held {};
  return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
         named.st_ino == held.st_ino;
}

// Removes the backup open as `fd` under `path`, and flushes its folder:
// false, with errno set, when its removal is not on disk. A name that no
// longer holds it is left alone.
bool remove_backup(const std::string &path, int fd) {
  if (!names_file(path, fd)) return true;
  return ::unlink(path.c_str()) == 0 && sync_folder(folder_of(path));
}

// Puts the old bytes back into `file`, whole and on disk.
bool put_back(int backup, off_t old_at, off_t old_size, int file) {
  return copy_bytes(backup, old_at, file, 0) == old_size && ::ftruncate(file, old_size) == 0 && ::fsync(file) == 0;
}

// The record of the backup of `file` (`status`), whose new bytes are in
// `fresh`; the old size is set once they are copied.
std::optional<BackupRecord> record_for(const std::string &target, const struct stat &status, int fresh) {
  BackupRecord record;
  record.file_name = name_in_folder(target);
  record.device = status.st_dev;
  record.inode = status.st_ino;
  struct stat fresh_status {};
  std::optional<std::vector<std::uint64_t>> hashes = block_hashes(fresh);
  if (!hashes || ::fstat(fresh, &fresh_status) != 0) return std::nullopt;
  record.new_size = fresh_status.st_size;
  record.new_blocks = std::move(*hashes);
  return record;
}

// Copies the old bytes of `file` into a backup beside it, under a unique
// name it takes only once whole and flushed, and flushes the folder.
// Answers 0, or the errno of what failed.
int make_backup(const std::string &target, int file, const struct stat &status, int fresh, Backup &backup) {
  const std::string folder = folder_of(target);
  std::optional<BackupRecord> record = record_for(target, status, fresh);
  if (!record) return last_failure();
  // Readable by its writer alone: the file's access list may shut out
  // people its mode lets in. A list the folder's default gives the new file
  // is masked down to nothing by its mode, and goes too.
  Temporary temporary;
  if (!temporary.open(folder, 0600)) return folder_failure();
  ::fremovexattr(temporary.fd(), "system.posix_acl_access");
  const auto old_at = static_cast<off_t>(backup_record_text(*record).size());
  const off_t copied = copy_bytes(file, 0, temporary.fd(), old_at);
  if (copied < 0) return last_failure();
  record->old_size = copied;
  const std::string text = backup_record_text(*record);
  if (!write_all(temporary.fd(), text.data(), text.size(), 0) || ::fsync(temporary.fd()) != 0) return last_failure();
  for (int attempt = 0; attempt < name_attempts; ++attempt) {
    const std::string path = folder + "/" + unique_entry_name(backup_suffix);
    if (!temporary.name_as(path)) {
      if (errno == EEXIST) continue;
      return folder_failure();
    }
    backup.file.fd = temporary.release();
    backup.path = path;
    backup.old_at = old_at;
    backup.old_size = copied;
    // Without its name on disk, a crash could leave a damaged file and no
    // backup.
    if (sync_folder(folder)) return 0;
    const int failed = last_failure();
    ::unlink(path.c_str());
    return failed;
  }
  return EEXIST;
}

// Opens the file at `path` with `flags` when it is the file the record is
// of; -1 otherwise.
int open_recorded(const std::string &path, int flags, const BackupRecord &record) {
  const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat status {};
  if (fd >= 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_dev == record.device &&
      status.st_ino == record.inode)
    return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

// The folder's name for the file the record is of: the one it was written
// under, or another one of its names there; nothing when it has none.
std::optional<std::string> recorded_file_name(const std::string &folder, const BackupRecord &record,
                                              const std::vector<FolderEntry> &entries) {
  std::vector<std::string> names{record.file_name};
  for (const FolderEntry &entry : entries)
    if (entry.inode == record.inode && entry.name != record.file_name) names.push_back(entry.name);
  for (const std::string &name : names)
    if (const Descriptor file(open_recorded(folder + "/" + name, O_RDONLY, record)); file.fd >= 0) return name;
  return std::nullopt;
}

void settle_backup(const std::string &folder, const std::string &name, const std::vector<FolderEntry> &entries,
                   std::time_t now) {
  const std::string path = folder + "/" + name;
  const Descriptor backup(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat status {};
  if (backup.fd < 0 || ::fstat(backup.fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid() ||
      status.st_nlink != 1)
    return;
  if (::flock(backup.fd, LOCK_EX | LOCK_NB) != 0 &&
      (errno == EWOULDBLOCK || now - status.st_ctim.tv_sec < unlockable_backup_age))
    return;  // a writer is on it, or may be
  const std::optional<ReadBackup> read = read_backup(backup.fd);
  if (!read || read->record.device != status.st_dev) return;
  const std::optional<std::string> file_name = recorded_file_name(folder, read->record, entries);
  if (!file_name) return;
  const std::string file_path = folder + "/" + *file_name;
  const Descriptor file(open_recorded(file_path, O_RDONLY, read->record));
  if (file.fd < 0) return;
  switch (what_file_holds(file.fd, backup.fd, *read)) {
    case Holds::old_bytes: break;
    case Holds::new_bytes:
      // The new bytes may still be on their way to the disk.
      if (::fsync(file.fd) != 0) return;
      break;
    case Holds::new_over_part_of_old: {
      const Descriptor writable(open_recorded(file_path, O_WRONLY, read->record));
      if (writable.fd < 0 || !put_back(backup.fd, read->old_bytes_at, read->record.old_size, writable.fd)) return;
      break;
    }
    case Holds::something_else: return;
  }
  remove_backup(path, backup.fd);
}

}  // namespace

bool backup_name_matches(std::string_view name) { return unique_entry_name_matches(name, backup_suffix); }

void settle_leftover_backups(const std::string &folder, const std::vector<FolderEntry> &entries, std::time_t now) {
  for (const FolderEntry &entry : entries)
    if (backup_name_matches(entry.name)) settle_backup(folder, entry.name, entries, now);
}

int rewrite_in_place(const std::string &target, int fresh, const FileLikeness &like, FileTimes times) {
  // Writing needs no more than what the access check allowed; a file that
  // takes no writes (append-only) refuses here, and it is the file's refusal.
  const Descriptor file(::open(target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (file.fd < 0) return errno == EPERM ? EACCES : errno;
  struct stat status {};
  if (::fstat(file.fd, &status) != 0) return last_failure();
  const RewriteUnderWay under_way;
  Backup backup;
  if (const int failed = make_backup(target, file.fd, status, fresh, backup); failed != 0) return failed;
  bool touched = false;
  const off_t copied = copy_bytes(fresh, 0, file.fd, 0, [&touched] {
    if (replacements_abandoned()) return false;
    touched = true;
    return true;
  });
  bool whole = copied >= 0 && ::ftruncate(file.fd, copied) == 0;
  if (whole && times == FileTimes::keep) {
    // Only the file's owner may set them back.
    const struct timespec kept[2] = {like.status.st_atim, like.status.st_mtim};
    ::futimens(file.fd, kept);
  }
  if (whole && ::fsync(file.fd) == 0) return remove_backup(backup.path, backup.file.fd) ? 0 : last_failure();
  const int failed = replacements_abandoned() ? ECANCELED : last_failure();
  // Where the old bytes cannot go back whole, the backup stays for the next
  // write into the folder to put them back.
  if (!touched || put_back(backup.file.fd, backup.old_at, backup.old_size, file.fd))
    remove_backup(backup.path, backup.file.fd);
  return failed;
}

}  // namespace vornel::files
