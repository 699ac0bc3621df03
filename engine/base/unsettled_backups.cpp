#include "base/unsettled_backups.h"

#include "base/backup_file.h"
#include "base/file_writing.h"
#include "base/put_right_listener.h"
#include "base/writer_log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <vector>

namespace vornel::files {

namespace {

struct Unsettled {
  std::string path;
  int backup = -1;
  ReadBackup read;
  int failure = 0;
};

struct Kept {
  std::mutex lock;  // never held across a call on a file
  std::vector<Unsettled> backups;
};

// Never destroyed: a writer thread may still run while the process exits.
Kept &kept() {
  static Kept *const all = new Kept;
  return *all;
}

// Takes out the kept backups of the file with `status`.
std::vector<Unsettled> take_backups_of(const struct stat &status) {
  Kept &all = kept();
  const std::lock_guard<std::mutex> hold(all.lock);
  std::vector<Unsettled> taken;
  std::erase_if(all.backups, [&](Unsettled &backup) {
    if (backup.read.record.device != status.st_dev || backup.read.record.inode != status.st_ino) return false;
    taken.push_back(std::move(backup));
    return true;
  });
  return taken;
}

bool any_kept() {
  Kept &all = kept();
  const std::lock_guard<std::mutex> hold(all.lock);
  return !all.backups.empty();
}

}  // namespace

void keep_unsettled_backup(const std::string &path, int backup, const ReadBackup &read, int failure) {
  Kept &all = kept();
  const std::lock_guard<std::mutex> hold(all.lock);
  all.backups.push_back({path, backup, read, failure});
}

int settle_unsettled_backups(int file) {
  struct stat status {};
  if (!any_kept() || ::fstat(file, &status) != 0) return 0;
  int failure = 0;
  for (Unsettled &backup : take_backups_of(status)) {
    const Settling settling = settle_backup_into(backup.path, backup.backup, backup.read, file);
    if (settling.done()) {
      ::close(backup.backup);
      tell_put_right(folder_of(backup.path) + "/" + backup.read.record.file_name);
      continue;
    }
    log_note(backup.path + " is kept for the next read or write of its photo: " + settling.why);
    if (failure == 0) failure = backup.failure;
    keep_unsettled_backup(backup.path, backup.backup, backup.read, backup.failure);
  }
  return failure;
}

}  // namespace vornel::files
