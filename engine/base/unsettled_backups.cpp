#include "base/unsettled_backups.h"

#include "base/backup_file.h"
#include "base/cut_short_judgement.h"
#include "base/file_writing.h"
#include "base/put_right_listener.h"
#include "base/through_its_name.h"
#include "base/writer_log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <set>
#include <string>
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

// The photo a kept backup is of: the file named as its record names it,
// beside it.
std::string photo_of(const Unsettled &backup) { return folder_of(backup.path) + "/" + backup.read.record.file_name; }

// Takes out the kept backups that may be of the file open as `file`: where
// the numbers last (`lasting`), those of its device and inode number; where
// they do not, every one whose photo lies on its file system now, to be
// settled through the name it gives.
std::vector<Unsettled> take_backups_of(int file, bool lasting) {
  struct stat status {};
  if (::fstat(file, &status) != 0) return {};
  Kept &all = kept();
  std::set<std::string> on_its_file_system;
  if (!lasting) {
    std::vector<std::string> photos;
    {
      const std::lock_guard<std::mutex> hold(all.lock);
      for (const Unsettled &backup : all.backups) photos.push_back(photo_of(backup));
    }
    for (const std::string &photo : photos) {
      struct stat named {};
      if (::lstat(photo.c_str(), &named) == 0 && named.st_dev == status.st_dev) on_its_file_system.insert(photo);
    }
  }
  const auto may_be_of = [&](const Unsettled &backup) {
    if (!lasting) return on_its_file_system.contains(photo_of(backup));
    return backup.read.record.device == status.st_dev && backup.read.record.inode == status.st_ino;
  };
  const std::lock_guard<std::mutex> hold(all.lock);
  std::vector<Unsettled> taken;
  std::erase_if(all.backups, [&](Unsettled &backup) {
    if (!may_be_of(backup)) return false;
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
  if (!any_kept()) return 0;
  const bool lasting = numbers_last(file);
  int failure = 0;
  for (Unsettled &backup : take_backups_of(file, lasting)) {
    Settling settling;
    const auto settle = [&](int photo) {
      settling = settle_backup_into(backup.path, backup.backup, backup.read, photo);
      return SettleOutcome{settling.done(), settling.done() ? 0 : backup.failure};
    };
    const SettleOutcome outcome = lasting ? settle(file) : settle_through_its_name(photo_of(backup), file, settle);
    if (outcome.settled) {
      ::close(backup.backup);
      tell_put_right(photo_of(backup));
      continue;
    }
    // One of another file, or of one that cannot be reached now, waits for
    // it and refuses nothing.
    if (outcome.answer != 0) {
      log_note(backup.path + " is kept for the next read or write of its photo: " +
               (settling.why.empty() ? "another name of its photo is held" : settling.why));
      if (failure == 0) failure = outcome.answer;
    }
    keep_unsettled_backup(backup.path, backup.backup, backup.read, backup.failure);
  }
  return failure;
}

}  // namespace vornel::files
