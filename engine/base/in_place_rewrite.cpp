#include "base/in_place_rewrite.h"

#include "base/backup_file.h"
#include "base/backup_key.h"
#include "base/backup_record.h"
#include "base/file_writing.h"
#include "base/private_file.h"
#include "base/replacements_under_way.h"
#include "base/rewrite_journal.h"
#include "base/rewrite_mark.h"
#include "base/unsettled_backups.h"
#include "base/writer_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace vornel::files {

namespace {

constexpr int name_attempts = 16;

// A backup with its name, held open (and locked) by its writer.
struct Backup {
  Descriptor file{-1};
  std::string path;
  ReadBackup read;
};

// The record of the backup of `file` (`status`), whose new bytes are in
// `fresh`, read once, for their size and block hashes; the old size, and
// what depends on it, are set once they are copied.
std::optional<BackupRecord> record_for(const std::string &target, int file, const struct stat &status, int fresh) {
  BackupRecord record;
  record.file_name = name_in_folder(target);
  record.device = status.st_dev;
  record.inode = status.st_ino;
  record.owner = status.st_uid;
  record.born = birth_time(file);
  std::optional<BlockHashes> hashes = block_hashes(fresh);
  if (!hashes) return std::nullopt;
  record.new_size = hashes->size;
  record.new_blocks = std::move(hashes->blocks);
  return record;
}

// Fills the backup: the old bytes of `file` after room for the record, then
// the record. Answers 0, or the errno of what failed.
int fill_backup(int backup, int file, int fresh, BackupRecord &record, off_t &old_at) {
  const BackupKey key = backup_key();
  const std::size_t record_length = backup_record_text(record, key).size();
  // A sweep would not read a longer one: a file of over 4 GiB is not
  // rewritten in place.
  if (record_length > backup_record_limit) return EOVERFLOW;
  old_at = static_cast<off_t>(record_length);
  // Hashed as they are copied: the backup is not read again.
  const std::optional<HashedCopy> copied = copy_hashed(file, backup, old_at);
  if (!copied) return last_failure();
  record.old_size = copied->size;
  record.old_hash = copied->hash;
  const std::optional<std::uint64_t> past_old = hash_to_block_end(fresh, copied->size);
  if (!past_old) return last_failure();
  record.new_past_old = *past_old;
  const std::string text = backup_record_text(record, key);
  if (!write_all(backup, text.data(), text.size(), 0) || ::fsync(backup) != 0) return last_failure();
  return 0;
}

// Copies the old bytes of `file` into a backup beside it, under a unique
// name it takes only once whole and flushed, and flushes the folder.
// Answers 0, or the errno of what failed.
int make_backup(const std::string &target, int file, const struct stat &status, int fresh, Backup &backup) {
  const std::string folder = folder_of(target);
  std::optional<BackupRecord> record = record_for(target, file, status, fresh);
  if (!record) return last_failure();
  // Readable and writable by its writer alone, whatever the umask: the
  // file's access list may shut out people its mode lets in, and a sweep
  // trusts no backup that others may write. A list the folder's default
  // gives the new file goes too.
  Temporary temporary;
  if (!temporary.open(folder, 0600)) return folder_failure();
  if (!make_private(temporary.fd())) return last_failure();
  off_t old_at = 0;
  if (const int failed = fill_backup(temporary.fd(), file, fresh, *record, old_at); failed != 0) return failed;
  for (int attempt = 0; attempt < name_attempts; ++attempt) {
    const std::string path = folder + "/" + unique_backup_name();
    if (!temporary.name_as(path)) {
      if (errno == EEXIST) continue;
      return folder_failure();
    }
    backup.file.fd = temporary.release();
    backup.path = path;
    backup.read = {std::move(*record), old_at};
    // Without its name on disk, a crash could leave a damaged file and no
    // backup.
    if (sync_folder(folder)) return 0;
    const int failed = last_failure();
    ::unlink(path.c_str());
    return failed;
  }
  return EEXIST;
}

// Marks the file with its backup and what it holds whole, and writes the
// rewrite down in the journal, saying whether the mark went on, before any
// new byte goes in: the mark, or nothing, with errno set, where either
// cannot be done.
std::optional<RewriteMark> mark_and_journal(const std::string &target, int file, const Backup &backup) {
  const BackupRecord &record = backup.read.record;
  // The new bytes are proved by the block hashes the record took of them.
  const std::optional<WholeBytes> new_bytes = blocks_proof(record.new_size, record.new_blocks);
  const std::optional<PhotoIdentity> identity = identity_of(file);
  if (!new_bytes || !identity) return std::nullopt;
  const RewriteMark mark{backup.path, {record.old_size, record.old_hash}, *new_bytes};
  const Marking marking = mark_rewrite(file, mark);
  if (marking == Marking::failed) return std::nullopt;
  const std::string photo = std::filesystem::absolute(target).lexically_normal().string();
  if (!journal_rewrite({photo, *identity, marking == Marking::marked, mark})) return std::nullopt;
  return mark;
}

// The errno of what failed on the file itself: a file made immutable or
// append-only since it was opened refuses its mark or its bytes with EPERM,
// which is the file's refusal (EACCES), not its folder's.
int file_failure() {
  const int failed = last_failure();
  return failed == EPERM ? EACCES : failed;
}

// Writes the new bytes into the file; `touched` tells whether any went in.
bool write_new_bytes(int fresh, int file, const FileLikeness &like, FileTimes times, bool &touched) {
  const off_t copied = copy_bytes(fresh, 0, file, 0, [&touched](std::string_view) {
    if (replacements_abandoned()) return false;
    touched = true;
    return true;
  });
  if (copied < 0 || ::ftruncate(file, copied) != 0) return false;
  if (times == FileTimes::keep) {
    // Only the file's owner may set them back.
    const struct timespec kept[2] = {like.status.st_atim, like.status.st_mtim};
    ::futimens(file, kept);
  }
  return ::fsync(file) == 0;
}

// Lets the backup go once the file, its new bytes written and flushed, is
// read back holding them whole, as the mark proves them. No lock nor turn
// of this program keeps out another program, nor a Vornel writing the file
// through another mount: where one wrote into it meanwhile, the file may
// hold a mix of its bytes and these, and the backup, the mark and the
// journal entry stay, as a rewrite cut short leaves them, for the next
// writer of the file and the next start to judge (cut_short_judgement.h).
int release_written(const Backup &backup, int file, const RewriteMark &mark) {
  if (!holds_whole(file, mark.new_bytes)) {
    log_note(backup.path +
             " is kept for the next writer of its photo and the next start: another writer wrote into "
             "its photo meanwhile");
    return ETXTBSY;
  }
  return release_backup(backup.path, backup.file.fd, backup.read, file) ? 0 : last_failure();
}

}  // namespace

int rewrite_in_place(const std::string &target, int file, int fresh, const FileLikeness &like, FileTimes times) {
  // Its old bytes are kept before any new ones go in.
  if (!open_for_reading_and_writing(file)) return EACCES;
  const struct stat &status = like.status;
  const RewriteUnderWay under_way;
  Backup backup;
  if (const int failed = make_backup(target, file, status, fresh, backup); failed != 0) return failed;
  const std::optional<RewriteMark> mark = mark_and_journal(target, file, backup);
  if (!mark) {
    const int failed = file_failure();
    release_backup(backup.path, backup.file.fd, backup.read, file);
    return failed;
  }
  bool touched = false;
  if (write_new_bytes(fresh, file, like, times, touched)) return release_written(backup, file, *mark);
  const int failed = replacements_abandoned() ? ECANCELED : file_failure();
  if (!touched || put_back(backup.file.fd, backup.read, file))
    release_backup(backup.path, backup.file.fd, backup.read, file);
  else
    keep_unsettled_backup(backup.path, backup.file.release(), backup.read, failed);
  return failed;
}

}  // namespace vornel::files
