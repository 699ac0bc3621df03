#include "base/leftover_backups.h"

#include "base/backup_file.h"
#include "base/cut_short_judgement.h"
#include "base/file_writing.h"
#include "base/photo_lock.h"
#include "base/private_file.h"
#include "base/put_right_listener.h"
#include "base/rewrite_mark.h"
#include "base/writer_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

namespace vornel::files {

int open_photo(const std::string &path, Opened opened) {
  // The path is a record's, which may name a device or a terminal, which
  // opening alone may act on: the name is held without opening what it
  // names, and what it names is opened, through that hold, only once it is
  // known to be a regular file.
  const Descriptor held(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat status {};
  if (held.fd < 0 || ::fstat(held.fd, &status) != 0 || !S_ISREG(status.st_mode)) return -1;
  const std::string through = "/proc/self/fd/" + std::to_string(held.fd);
  constexpr int flags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = opened == Opened::for_writing ? ::open(through.c_str(), O_RDWR | flags) : -1;
  if (fd < 0 && (opened == Opened::for_reading || errno == EACCES || errno == EPERM))
    fd = ::open(through.c_str(), O_RDONLY | flags);
  if (fd >= 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

namespace {

// The file the record of the backup open as `backup` under `path` is of,
// opened as open_photo opens it: the one named as the record names it, or,
// where the numbers last, another of the folder's names with its inode
// number; -1 when the folder has none that may be it (proof_of_photo), with
// `why` the first that was found is not.
int open_recorded_file(const std::string &folder, const std::string &path, int backup, const BackupRecord &record,
                       const std::vector<FolderEntry> &entries, std::string &why) {
  std::vector<std::string> names{record.file_name};
  for (const FolderEntry &entry : entries)
    if (entry.inode == record.inode && entry.name != record.file_name) names.push_back(entry.name);
  why.clear();
  for (const std::string &name : names) {
    Descriptor photo(open_photo(folder + "/" + name));
    const PhotoProof proof = photo.fd >= 0 ? proof_of_photo(photo.fd, record, backup, path) : PhotoProof{};
    if (proof.proof != Proof::none) return photo.release();
    if (photo.fd >= 0 && why.empty()) why = proof.why;
  }
  if (why.empty()) why = "its photo is not in the folder";
  return -1;
}

}  // namespace

void left_unused(const std::string &path, const std::string &why) { log_note(path + " is left unused: " + why); }

namespace {

void settle_backup(const std::string &folder, const std::string &name, const std::vector<FolderEntry> &entries,
                   std::time_t now) {
  const std::string path = folder + "/" + name;
  Descriptor backup(-1);
  std::optional<ReadBackup> read;
  std::string why;
  switch (judge_backup(path, Act::settle, backup, read, why, now)) {
    case Judged::usable: break;
    case Judged::emptied: return remove_emptied_backup(path, backup.fd);
    case Judged::unusable: return left_unused(path, why);
    case Judged::missing:
    case Judged::held: return;
  }
  const Descriptor file(open_recorded_file(folder, path, backup.fd, read->record, entries, why));
  if (file.fd < 0) return left_unused(path, why);
  if (!lock_photo(file.fd, std::chrono::milliseconds{0})) return;  // a writer is on the photo
  const Settling settling = settle_backup_into(path, backup.fd, *read, file.fd);
  if (settling.done())
    tell_put_right(folder + "/" + read->record.file_name);
  else
    left_unused(path, settling.why);
}

}  // namespace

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
  const CutShort judged = judge_mark(file, *mark, path, Act::settle);
  if (judged.put_right()) {
    tell_put_right(path);
    return 0;
  }
  if (judged.whole) {
    if (::fsync(file) != 0) return last_failure();
    clear_rewrite_mark(file);
    tell_put_right(path);
    return 0;
  }
  const std::string why = judged.settling.settled == Settled::gone ? "it is gone" : judged.settling.why;
  log_note("a photo marked as being rewritten with the backup " + mark->backup +
           " holds neither its old nor its new bytes whole, and is not written: " + why);
  return judged.answer;
}

Looked marked_cut_short(int file, const std::string &path) {
  const std::optional<std::string> text = rewrite_mark_text(file);
  const std::optional<RewriteMark> mark = text ? parsed_rewrite_mark(*text) : std::nullopt;
  return mark ? looked(judge_mark(file, *mark, path, Act::look)) : Looked{};
}

}  // namespace vornel::files
