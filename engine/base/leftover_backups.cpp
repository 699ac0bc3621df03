#include "base/leftover_backups.h"

#include "base/backup_file.h"
#include "base/backup_key.h"
#include "base/file_writing.h"
#include "base/photo_lock.h"
#include "base/private_file.h"
#include "base/put_right_listener.h"
#include "base/replacements_under_way.h"
#include "base/rewrite_journal.h"
#include "base/rewrite_mark.h"
#include "base/writer_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <optional>

namespace vornel::files {

namespace {

// Where the file system cannot lock files, a backup is taken for one its
// writer left only when it is an hour old: no rewrite takes that long.
constexpr std::time_t unlockable_backup_age = 3600;

// The photo at `path`, for reading and writing where the user may, else
// for reading; -1 where it is not a regular file there.
int open_photo(const std::string &path) {
  constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = ::open(path.c_str(), O_RDWR | flags);
  if (fd < 0 && (errno == EACCES || errno == EPERM)) fd = ::open(path.c_str(), O_RDONLY | flags);
  struct stat status {};
  if (fd >= 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

// Opens the file at `path` as open_photo does when it is the file the
// record is of; -1 otherwise.
int open_recorded(const std::string &path, const BackupRecord &record) {
  Descriptor photo(open_photo(path));
  struct stat status {};
  if (photo.fd >= 0 && ::fstat(photo.fd, &status) == 0 && status.st_dev == record.device &&
      status.st_ino == record.inode)
    return photo.release();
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
  if (const Settling settling = settle_backup_into(path, backup.fd, *read, file.fd); !settling.done())
    left_unused(path, settling.why);
}

// Settles the backup at `path` into the file open as `file`, which the
// caller locked.
Settling settle_named_backup(const std::string &path, int file) {
  Descriptor backup(-1);
  std::optional<ReadBackup> read;
  std::string why;
  switch (judge_backup(path, backup, read, why, std::time(nullptr))) {
    case Judged::usable: break;
    case Judged::emptied: remove_emptied(path, backup.fd); [[fallthrough]];
    // Used, or put away by the user once they had looked at it.
    case Judged::missing: forget_rewrite(path); return {Settled::gone, {}};
    case Judged::held: return {Settled::stays, "another Vornel holds it"};
    case Judged::unusable: return {Settled::stays, why};
  }
  return settle_backup_into(path, backup.fd, *read, file);
}

// A journalled rewrite, and the file its backup's record names.
struct Journalled {
  JournalledRewrite rewrite;
  dev_t device = 0;
  ino_t inode = 0;
};

// The rewrites the journal held when first asked, less those settled since.
struct JournalledBackups {
  std::mutex lock;  // never held across a call on a photo
  std::vector<Journalled> left;
};

JournalledBackups &journalled() {
  // Never destroyed: a writer thread may still run while the process exits.
  static JournalledBackups *const all = [] {
    auto *found = new JournalledBackups;
    const BackupKey key = backup_key();
    for (JournalledRewrite &rewrite : journalled_rewrites()) {
      const Descriptor backup(
          ::open(rewrite.backup.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
      const std::optional<ReadBackup> read = backup.fd >= 0 ? read_backup(backup.fd, key) : std::nullopt;
      // One whose backup is gone or unreadable names no file: settling it
      // through its photo's path still crosses it out, or says why not.
      found->left.push_back({std::move(rewrite), read ? read->record.device : 0, read ? read->record.inode : 0});
    }
    return found;
  }();
  return *all;
}

// Takes out the journalled rewrites that `chosen` picks.
std::vector<Journalled> take_journalled(const std::function<bool(const Journalled &)> &chosen) {
  JournalledBackups &all = journalled();
  const std::lock_guard<std::mutex> hold(all.lock);
  std::vector<Journalled> taken;
  std::erase_if(all.left, [&](Journalled &left) {
    if (!chosen(left)) return false;
    taken.push_back(std::move(left));
    return true;
  });
  return taken;
}

void keep_journalled(Journalled left) {
  JournalledBackups &all = journalled();
  const std::lock_guard<std::mutex> hold(all.lock);
  all.left.push_back(std::move(left));
}

// Settles one journalled rewrite through its photo's path: true once it
// needs no more settling.
bool settle_journalled(const Journalled &left) {
  const JournalledRewrite &rewrite = left.rewrite;
  const Descriptor photo(open_photo(rewrite.photo));
  if (photo.fd < 0) {
    struct stat status {};
    if (::lstat(rewrite.backup.c_str(), &status) != 0 && errno == ENOENT) {
      forget_rewrite(rewrite.backup);
      return true;
    }
    left_unused(rewrite.backup, "its photo is no longer at " + rewrite.photo);
    return false;
  }
  // Whoever holds it settles it before reading it.
  if (!lock_photo(photo.fd, photo_lock_wait())) return false;
  const Settling settling = settle_named_backup(rewrite.backup, photo.fd);
  if (settling.settled == Settled::put_back) tell_put_right(rewrite.photo);
  if (!settling.done()) left_unused(rewrite.backup, settling.why);
  return settling.done();
}

}  // namespace

void settle_leftover_backups(const std::string &folder, const std::vector<FolderEntry> &entries, std::time_t now) {
  for (const FolderEntry &entry : entries)
    if (backup_name_matches(entry.name)) settle_backup(folder, entry.name, entries, now);
}

void settle_journalled_backups() {
  for (Journalled &left : take_journalled([](const Journalled &) { return true; })) {
    if (replacements_abandoned() || !settle_journalled(left)) keep_journalled(std::move(left));
  }
}

int settle_journalled_backups_of(int file) {
  struct stat status {};
  if (::fstat(file, &status) != 0) return 0;
  int failure = 0;
  for (Journalled &left : take_journalled([&status](const Journalled &candidate) {
         return candidate.device == status.st_dev && candidate.inode == status.st_ino;
       })) {
    const Settling settling = settle_named_backup(left.rewrite.backup, file);
    if (settling.done()) continue;
    // A file made since under the number of one that is gone owes nothing.
    if (settling.settled != Settled::not_its_photo) {
      left_unused(left.rewrite.backup, settling.why);
      failure = EUCLEAN;
    }
    keep_journalled(std::move(left));
  }
  return failure;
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
  if (settling.done() && settling.settled != Settled::gone) return 0;
  // Without its backup, the file is written only where it is whole.
  if (holds_whole(file, mark->old_bytes) || holds_whole(file, mark->new_bytes)) {
    if (::fsync(file) != 0) return last_failure();
    clear_rewrite_mark(file);
    return 0;
  }
  const std::string why = settling.settled == Settled::gone ? "it is gone" : settling.why;
  log_note("a photo marked as being rewritten with the backup " + mark->backup +
           " holds neither its old nor its new bytes whole, and is not written: " + why);
  struct stat backup {};
  const bool anothers = backup_name_matches(name_in_folder(mark->backup)) &&
                        (::lstat(mark->backup.c_str(), &backup) == 0 ? backup.st_uid != ::geteuid() : errno == EACCES);
  return anothers ? EOWNERDEAD : EUCLEAN;
}

int cut_short_rewrite_at(const std::string &path) {
  const Descriptor photo(open_photo(path));
  if (photo.fd < 0) return 0;
  const std::optional<std::string> text = rewrite_mark_text(photo.fd);
  const std::optional<RewriteMark> mark = text ? parsed_rewrite_mark(*text) : std::nullopt;
  if (!mark || holds_whole(photo.fd, mark->old_bytes) || holds_whole(photo.fd, mark->new_bytes)) return 0;
  struct stat backup {};
  const bool anothers = ::lstat(mark->backup.c_str(), &backup) == 0 ? backup.st_uid != ::geteuid() : errno == EACCES;
  return anothers ? EOWNERDEAD : EUCLEAN;
}

}  // namespace vornel::files
