#include "base/file_replacement.h"

#include "base/file_likeness.h"
#include "base/file_system_turns.h"
#include "base/file_writing.h"
#include "base/in_place_rewrite.h"
#include "base/journalled_backups.h"
#include "base/leftover_backups.h"
#include "base/regular_file.h"
#include "base/replacements_under_way.h"
#include "base/photo_lock.h"
#include "base/put_right_listener.h"
#include "base/rewrite_journal.h"
#include "base/rewrite_mark.h"
#include "base/unmarked_files.h"
#include "base/unsettled_backups.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace vornel::files {

namespace {

// A writer locks its file right after creating it; a younger file may be one
// it has not locked yet.
constexpr std::time_t unlocked_leftover_age = 60;
// Where nothing can be locked, age alone tells: no write takes an hour
// without touching its file.
constexpr std::time_t unlockable_leftover_age = 3600;
// Leftovers come only from writers killed meanwhile: a folder written to all
// day is looked through again now and then, not at every write (reading a
// folder of tens of thousands of photos costs more than the write itself).
constexpr std::chrono::hours sweep_interval{1};
// Quitting without waiting lets the files being rewritten in place get their
// old bytes back this long at most: the program is to end within a second.
constexpr std::chrono::milliseconds give_up_wait{300};
// A file that has no name yet and gets one from another writer each time it
// is to be made is being written without pause: its writers are busy.
constexpr int creation_attempts = 16;

// The file the path finally names: links followed, a relative one resolved
// against its own folder. A dangling link names its missing target.
std::string resolved_target(const std::string &path) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t length = ::readlink(current.c_str(), buffer.data(), PATH_MAX);
    if (length < 0) return current;  // not a link (or missing): the path itself
    std::string target(buffer.data(), static_cast<std::size_t>(length));
    if (target.empty() || target.front() != '/') {
      const std::size_t slash = current.rfind('/');
      target = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + target;
    }
    current = std::move(target);
  }
  return current;
}

// A temporary with other names was killed between being given its file's
// name and losing its own: only its own name goes.
bool abandoned(int file, const struct stat &status, std::time_t now) {
  if (status.st_uid != ::geteuid()) return false;
  const std::time_t age = now - status.st_ctim.tv_sec;
  if (::flock(file, LOCK_EX | LOCK_NB) == 0) return age >= unlocked_leftover_age;
  if (errno == EWOULDBLOCK) return false;  // a writer is on it
  return age >= unlockable_leftover_age;
}

void remove_if_abandoned(int folder, const char *name, std::time_t now) {
  const int file = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (file < 0) return;
  struct stat status {};
  struct stat named {};
  // The name must still be the file looked at when it goes.
  if (::fstat(file, &status) == 0 && S_ISREG(status.st_mode) && abandoned(file, status, now) &&
      ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == status.st_dev &&
      named.st_ino == status.st_ino)
    ::unlinkat(folder, name, 0);
  ::close(file);
}

// Whether a write into `folder` looks through it for leftovers: the first
// one of this process does, and the first after each sweep_interval. Writes
// run on several threads; one of them sweeps.
bool sweep_due(const std::string &folder) {
  using Clock = std::chrono::steady_clock;
  struct Sweeps {
    std::mutex lock;
    std::unordered_map<std::string, Clock::time_point> last;
  };
  // Never destroyed: a writer thread may still run while the process exits.
  static Sweeps *const sweeps = new Sweeps;
  const Clock::time_point now = Clock::now();
  const std::lock_guard<std::mutex> hold(sweeps->lock);
  // Only the folders written to lately are kept.
  std::erase_if(sweeps->last, [now](const auto &sweep) { return now - sweep.second >= sweep_interval; });
  return sweeps->last.emplace(folder, now).second;
}

// Whether the process may give files away (CAP_CHOWN), as root ordinarily
// may; where /proc cannot tell, being root is taken for it.
bool may_give_files_away() {
  std::FILE *status = std::fopen("/proc/self/status", "re");
  if (status == nullptr) return ::geteuid() == 0;
  unsigned long long effective = ::geteuid() == 0 ? 1 : 0;
  char line[256];
  while (std::fgets(line, sizeof line, status) != nullptr)
    if (std::sscanf(line, "CapEff: %llx", &effective) == 1) break;
  std::fclose(status);
  return (effective & 1) != 0;  // CAP_CHOWN is capability 0
}

// Whether a new file can be given the owner and group of `old`: only a
// process that may give files away gives one to another user, and a user
// only gives it a group of their own. Where it cannot, a new file renamed
// over the old one would take it from its owner or group.
bool keeps_owner(const struct stat &old) {
  if (may_give_files_away()) return true;
  if (old.st_uid != ::geteuid()) return false;
  if (old.st_gid == ::getegid()) return true;
  const int count = ::getgroups(0, nullptr);
  std::vector<gid_t> groups(static_cast<std::size_t>(std::max(count, 0)));
  if (count > 0 && ::getgroups(count, groups.data()) < 0) return false;
  return std::find(groups.begin(), groups.end(), old.st_gid) != groups.end();
}

// Puts the finished temporary in place of `target` by the new file's way:
// under the target's own name when it has none yet (EEXIST where another
// writer gave it one meanwhile), else renamed over it.
int put_by_rename(const std::string &target, Temporary &temporary, bool replacing) {
  if (replacements_abandoned()) return ECANCELED;
  if (!(replacing ? temporary.put_over(target) : temporary.name_as(target))) return folder_failure();
  return sync_folder(folder_of(target)) ? 0 : last_failure();
}

// Writes the file named `target` (not a link) in one of the two ways.
// `file`: the target, open and locked, -1 where it has no file yet. `like`:
// the file the new one is to be like in all but its bytes, the target itself
// when it exists; nothing for a new file.
int put_file(const std::string &target, const ContentWriter &write, int file, const std::optional<FileLikeness> &like,
             FileTimes times) {
  Temporary temporary;
  // Only its writer may read the new bytes of a file that is to be like an
  // existing one until they are.
  if (!temporary.open(folder_of(target), like ? 0600 : 0666)) return folder_failure();
  const bool replacing = file >= 0;
  const bool in_place = replacing && (like->status.st_nlink > 1 || !keeps_owner(like->status));
  errno = 0;
  if (!write(temporary.fd())) return last_failure();
  if (in_place)
    return replacements_abandoned() ? ECANCELED : rewrite_in_place(target, file, temporary.fd(), *like, times);
  if (like) {
    // After the last write, which would clear a set-user bit and renew the
    // times; failing to carry any of it over is no reason to lose the bytes.
    take_likeness(temporary.fd(), *like);
    if (times == FileTimes::keep) {
      const struct timespec kept[2] = {like->status.st_atim, like->status.st_mtim};
      ::futimens(temporary.fd(), kept);
    }
  }
  if (::fsync(temporary.fd()) != 0) return last_failure();
  return put_by_rename(target, temporary, replacing);
}

// Sweeps the folder of `target` when it is due, before the file is locked:
// the sweep leaves alone a file whose lock is held, this writer's too.
void sweep_if_due(const std::string &target) {
  if (const std::string folder = folder_of(target); sweep_due(folder)) sweep_leftovers(folder);
}

// One change of the file `target` under this program's turn and its lock;
// EEXIST where the name came to hold a file other than the one looked at
// first: it had no file and another writer made one before this one could,
// or a file system that tells names apart was mounted at it, whose change
// waits for the one turn.
int change_locked(const std::string &target, const ContentChanger &change, FileTimes times) {
  const TurnTaken turn = take_file_system_turn(target);
  if (turn.error != 0) return turn.error;
  const LockedFile locked = open_locked(target, photo_lock_wait());
  if (locked.error != 0) return locked.error;
  const Descriptor file(locked.fd);
  if (file.fd >= 0 && !turn.turn.covers(file.fd)) return EEXIST;
  // What a rewrite in place cut short left is put right before the file is
  // read: a failure of this run, or whatever the mark on the file names.
  if (file.fd >= 0) {
    if (const int unsettled = settle_unsettled_backups(file.fd); unsettled != 0) return unsettled;
    if (const int left = settle_journalled_backups_of(file.fd, target); left != 0) return left;
    if (const int cut_short = settle_cut_short_rewrite(file.fd, target); cut_short != 0) return cut_short;
  }
  // Taken before the change reads it, so that kept times are the file's own.
  const std::optional<FileLikeness> like = file.fd >= 0 ? std::optional(likeness_of(file.fd)) : std::nullopt;
  const ContentChange changed = change(file.fd);
  if (!changed.write) return changed.answer;
  return put_file(target, changed.write, file.fd, like, times);
}

}  // namespace

void sweep_leftovers(const std::string &folder, std::time_t now) {
  // A backup put back is a change of its photo.
  const TurnTaken turn = take_file_system_turn(folder);
  if (turn.error != 0) return;
  DIR *listing = ::opendir(folder.c_str());
  if (listing == nullptr) return;
  std::vector<FolderEntry> entries;
  while (const dirent *entry = ::readdir(listing)) {
    if (temporary_name_matches(entry->d_name)) remove_if_abandoned(::dirfd(listing), entry->d_name, now);
    entries.push_back({entry->d_name, entry->d_ino});
  }
  ::closedir(listing);
  settle_leftover_backups(folder, entries, now);
}

void on_photo_put_right(PhotoPutRight listener) { set_put_right_listener(std::move(listener)); }

void settle_backups_left(std::time_t now) {
  for (const std::string &folder : settle_journalled_backups()) sweep_leftovers(folder, now);
}

CutShortLook cut_short_rewrite_of(const std::string &path, const struct stat &seen) {
  // Most photos carry no mark and have no entry: one call tells, and they
  // are not opened. One that is opened is opened for reading alone, so that
  // looking at a library tells no one watching it that its photos changed.
  if (!journal_may_hold(path, seen))
    if (const Unmarked unmarked = unmarked_as_seen(path, seen); unmarked != Unmarked::no)
      return {0, unmarked == Unmarked::while_unchanged};
  const FileForReading opened = open_regular_file(path);
  if (opened.fd < 0) return {};
  const Descriptor photo(opened.fd);
  Looked found = marked_cut_short(photo.fd, resolved_target(path));
  if (found.refused == 0 && !found.puts_back) found = journalled_cut_short(photo.fd);
  return {found.refused, false, found.refused == 0 && found.puts_back};
}

int put_right(const std::string &path) {
  return change_file(path, [](int) { return ContentChange{}; });
}

void abandon_replacements() { give_up_replacements(give_up_wait); }

std::optional<std::string> refusal_text(int answer) {
  if (answer == EACCES) return "Vornel isn’t allowed to write this file";
  if (answer == EPERM) return "Vornel isn’t allowed to write in its folder";
  if (answer == EBUSY) return "another Vornel is still writing this file";
  if (answer == ETXTBSY) return "another program is holding this file";
  if (answer == EUCLEAN)
    return "a rewrite of this file was cut short, so it may be half written; once it is as you want it, remove its "
           "mark with “setfattr -x user.vornel.rewrite”";
  if (answer == EOWNERDEAD)
    return "another user’s Vornel was cut short rewriting this file and puts it right when it next starts; if it is "
           "already as you want it, remove its mark with “setfattr -x user.vornel.rewrite”";
  if (answer == ENOTRECOVERABLE)
    return "this file is marked as cut short in a rewrite that no Vornel can put right, so it may be half written; "
           "once it is as you want it, remove its mark with “setfattr -x user.vornel.rewrite”";
  if (answer == EBADE)
    return "a rewrite of this file was cut short and its backup can’t be used, so it may be half written; once it "
           "is as you want it, delete the file naming it in " +
           journal_folder_path();
  if (answer == data_folder_full) return "no space left on the disk of your home folder";
  // The rule's words name the folder at fault, the journal's or one above
  // it, and "it" of the remedy is that folder.
  if (answer == data_folder_refused)
    return "Vornel can’t keep its record of this rewrite in " + journal_folder_path() +
           ", so it left this file as it was: " + journal_refusal() +
           "; make it a folder of your own that only you may write in (or set XDG_DATA_HOME to one), then try again";
  return std::nullopt;
}

int change_file(const std::string &path, const ContentChanger &change, FileTimes times) {
  if (replacements_abandoned()) return ECANCELED;
  const std::string target = resolved_target(path);
  sweep_if_due(target);
  for (int attempt = 0; attempt < creation_attempts; ++attempt) {
    const int answer = change_locked(target, change, times);
    // The start holds the lock of a photo it puts right for as long as a
    // slow disk takes: a writer of it waits for it rather than give up.
    if (answer == EBUSY && waited_for_the_start(target)) continue;
    if (answer != EEXIST) return answer;
  }
  return EBUSY;
}

int replace_file(const std::string &path, const ContentWriter &write, FileTimes times) {
  return change_file(
      path, [&write](int) { return ContentChange{write}; }, times);
}

int copy_file(const std::string &source, const std::string &destination) {
  if (replacements_abandoned()) return ECANCELED;
  const FileForReading opened = open_regular_file(source);
  if (opened.not_regular()) return EINVAL;
  if (opened.fd < 0) return opened.error;
  const Descriptor from(opened.fd);
  const std::string target = resolved_target(destination);
  sweep_if_due(target);
  return put_file(
      target, [&from](int file) { return copy_bytes(from.fd, 0, file, 0) >= 0; }, -1, likeness_of(from.fd),
      FileTimes::keep);
}

}  // namespace vornel::files
