#include "base/journalled_backups.h"

#include "base/backup_file.h"
#include "base/backup_record.h"
#include "base/cut_short_judgement.h"
#include "base/file_writing.h"
#include "base/leftover_backups.h"
#include "base/pending_entries.h"
#include "base/photo_identity.h"
#include "base/photo_lock.h"
#include "base/put_right_listener.h"
#include "base/replacements_under_way.h"
#include "base/rewrite_journal.h"
#include "base/rewrite_mark.h"
#include "base/through_its_name.h"
#include "base/writer_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vornel::files {

namespace {

// How often a writer that waits for the start looks whether the program
// gave its writes up meanwhile.
constexpr std::chrono::milliseconds abandon_check{100};

// The entries the journal held when first asked (an earlier run's: this
// run's own are settled by their writers), less those settled since. Read
// from the names alone, so that the first writer of a run, whichever thread
// it is on, reads no entry and opens no backup for it. `start_on`: the photo
// the start holds locked while it puts it right.
struct Journal {
  std::mutex lock;  // never held across a call on a photo
  std::condition_variable freed;
  bool loaded = false;
  PendingEntries pending;
  // Whether the list is loaded and empty, as it then stays: entries only
  // leave it in a run. The look at each photo of a library asks this without
  // the lock, which the library's reading threads would otherwise queue on.
  std::atomic<bool> none_pending = false;
  // Held by the one thread that reads the entries not read yet.
  std::mutex reading;
  std::optional<std::pair<dev_t, ino_t>> start_on;
  std::thread::id start_thread;
};

Journal &journal() {
  // Never destroyed: a writer thread may still run while the process exits.
  static Journal *const one = new Journal;
  return *one;
}

std::unique_lock<std::mutex> loaded_journal(Journal &all) {
  std::unique_lock<std::mutex> hold(all.lock);
  if (!all.loaded) {
    for (JournalName &name : journal_names()) all.pending.add(std::move(name.name), name.inode);
    all.loaded = true;
    all.none_pending = all.pending.empty();
  }
  return hold;
}

// The entry named `name`; nothing where it is gone or was put aside.
std::optional<JournalEntry> entry_named(const std::string &name) {
  std::string why;
  std::optional<JournalEntry> entry = read_journal_entry(name, why);
  if (!entry && !why.empty()) put_entry_aside(name, why);
  return entry;
}

// Reads, once a run, the entries not read yet for the sizes their photos
// can have: the journal is opened once for them all, and its lock is not
// held meanwhile.
void read_unread(Journal &all) {
  const std::lock_guard<std::mutex> reading(all.reading);
  std::vector<std::string> names;
  {
    const std::lock_guard<std::mutex> hold(all.lock);
    names = all.pending.unread();
  }
  std::vector<std::pair<std::string, std::optional<SizesCutShort>>> read;
  read_journal_entries(
      names, [&read](const std::string &name, const std::optional<JournalEntry> &entry, const std::string &) {
        read.emplace_back(name,
                          entry ? std::optional(sizes_cut_short(entry->mark.old_bytes.size, entry->mark.new_bytes.size))
                                : std::nullopt);
      });
  const std::lock_guard<std::mutex> hold(all.lock);
  for (const auto &[name, sizes] : read)
    if (Pending *const entry = all.pending.find(name)) all.pending.set_read(*entry, sizes);
}

// The entries of the journal's that a photo of `size` bytes, numbered
// `inode`, on a file system whose numbers last or not (`lasting`) may be
// the photo of: those of its inode number where they last; where they do
// not, those whose photo can have its size, wherever their names lead now.
std::vector<std::string> entries_maybe_of(ino_t inode, off_t size, bool lasting) {
  Journal &all = journal();
  // Most runs have no entry left: nothing of the photo is looked at then.
  if (const std::unique_lock<std::mutex> hold = loaded_journal(all); all.pending.empty()) return {};
  if (!lasting) read_unread(all);
  const std::lock_guard<std::mutex> hold(all.lock);
  std::vector<std::string> names;
  for (const Pending *entry : lasting ? all.pending.of_inode(inode) : all.pending.of_size(size))
    names.push_back(entry->name);
  return names;
}

std::vector<std::string> entries_maybe_of(int file) {
  struct stat status {};
  if (::fstat(file, &status) != 0) return {};
  return entries_maybe_of(status.st_ino, status.st_size, numbers_last(file));
}

// Takes the entries named `names` that are still pending as busy, once none
// of them is busy (a writer waits for the start or another writer to let
// them go: the start takes none that is busy); nothing once the program gave
// its writes up.
enum class Busy { wait, skip };
std::optional<std::vector<std::string>> claim(const std::vector<std::string> &names, Busy when_busy) {
  Journal &all = journal();
  std::unique_lock<std::mutex> hold(all.lock);
  const auto busy = [&] {
    return std::any_of(names.begin(), names.end(), [&](const std::string &name) {
      const Pending *const entry = all.pending.find(name);
      return entry != nullptr && entry->busy;
    });
  };
  if (when_busy == Busy::skip && busy()) return std::vector<std::string>{};
  while (busy())
    if (all.freed.wait_for(hold, abandon_check, [&] { return !busy(); }) == false && replacements_abandoned())
      return std::nullopt;
  std::vector<std::string> claimed;
  for (const std::string &name : names)
    if (Pending *const entry = all.pending.find(name); entry != nullptr && !entry->busy) {
      all.pending.set_busy(*entry, true);
      claimed.push_back(name);
    }
  return claimed;
}

// Lets the claimed entries go, those settled out of the list.
void let_go(const std::vector<std::string> &claimed, const std::vector<std::string> &settled) {
  Journal &all = journal();
  {
    const std::lock_guard<std::mutex> hold(all.lock);
    for (const std::string &name : settled) all.pending.remove(name);
    all.none_pending = all.pending.empty();
    for (const std::string &name : claimed)
      if (Pending *const entry = all.pending.find(name)) all.pending.set_busy(*entry, false);
  }
  all.freed.notify_all();
}

// Says which photo the start holds locked, or none.
void set_start_on(std::optional<std::pair<dev_t, ino_t>> photo) {
  Journal &all = journal();
  {
    const std::lock_guard<std::mutex> hold(all.lock);
    all.start_on = photo;
    all.start_thread = std::this_thread::get_id();
  }
  all.freed.notify_all();
}

// What settling `entry` (named `name`) made of the photo open as `file`,
// named `path`, as `judged`.
SettleOutcome settled_as(const CutShort &judged, const std::string &name, const JournalEntry &entry, int file,
                         const std::string &path) {
  if (judged.put_right()) {
    tell_put_right(path);
    return {true, 0};
  }
  // Another file: the photo is not here now, and the entry waits for it.
  if (judged.of_another_file) return {};
  const Settling &settling = judged.settling;
  if (judged.whole) {
    if (::fsync(file) != 0) return {false, last_failure()};
    if (settling.settled == Settled::stays || settling.settled == Settled::not_its_photo)
      left_unused(entry.mark.backup, settling.why + "; its photo is whole again, so it may be deleted");
    forget_rewrite(entry.mark.backup, entry.identity.inode, file);
    tell_put_right(path);
    return {true, 0};
  }
  left_unused(entry.mark.backup, settling.settled == Settled::gone ? "it is gone" : settling.why);
  log_note("the entry " + name + " in Vornel's \"rewrites\" folder keeps " + path +
           " from being written: it holds neither its old nor its new bytes whole");
  return {false, judged.answer};
}

// Settles `entry` (named `name`) into the photo open as `file`, which the
// caller locked, named `path`, as judge_entry judges it.
SettleOutcome settle_entry(const std::string &name, const JournalEntry &entry, int file, const std::string &path) {
  return settled_as(judge_entry(file, entry, Act::settle), name, entry, file, path);
}

// Whether the name `path` lies on the file system of the file open as
// `file` now.
bool on_file_system_of(const std::string &path, int file) {
  struct stat named {};
  struct stat held {};
  return ::lstat(path.c_str(), &named) == 0 && ::fstat(file, &held) == 0 && named.st_dev == held.st_dev;
}

// Where the numbers do not last, the name an entry gives may be gone,
// renamed or another file's while its photo lives on under the name a file
// was opened by: the file's bytes are looked at first, and answer where
// they prove it the photo (a mix of the backup's old and new bytes) or
// where the backup holds the look up; where they prove nothing, the entry's
// photo is the file its name leads to, where that is it (entry_is_of).
bool bytes_answer(const CutShort &by_bytes) {
  return by_bytes.put_right() || (!by_bytes.of_another_file && !by_bytes.record_unreachable);
}

// Settles the entry into the photo open as `file` (locked by the caller,
// named `path`) as bytes_answer says: into the file itself, or through the
// name the entry gives, under that name's lock.
SettleOutcome settle_found_apart(const std::string &name, const JournalEntry &entry, int file,
                                 const std::string &path) {
  const CutShort by_bytes = judge_entry_by_bytes(file, entry, Act::settle);
  // The backup's discarding crosses out no entry of a name that does not
  // lead to its photo.
  if (by_bytes.put_right()) forget_entry(name, entry);
  if (bytes_answer(by_bytes)) return settled_as(by_bytes, name, entry, file, path);
  if (on_file_system_of(entry.photo, file)) {
    bool named_photo = false;
    const SettleOutcome outcome = settle_through_its_name(entry.photo, file, [&](int photo) {
      named_photo = entry_is_of(entry, photo);
      return settle_entry(name, entry, photo, entry.photo);
    });
    if (named_photo || outcome.answer == EBUSY) return outcome;
  }
  return settled_as(by_bytes, name, entry, file, path);
}

// What the writer's settling would make of the entry for the file open as
// `file`, as it finds the entry's photo.
Looked looked_at(const JournalEntry &entry, int file) {
  if (numbers_last(file)) return looked(judge_entry(file, entry, Act::look));
  const CutShort by_bytes = judge_entry_by_bytes(file, entry, Act::look);
  if (bytes_answer(by_bytes)) return looked(by_bytes);
  if (on_file_system_of(entry.photo, file)) {
    const Descriptor photo(open_photo(entry.photo, Opened::for_reading));
    if (photo.fd >= 0 && entry_is_of(entry, photo.fd)) {
      // Another name of the file holds its bytes; another file, its own.
      const Looked named = looked(judge_entry(photo.fd, entry, Act::look));
      return same_bytes(photo.fd, file) ? named : Looked{};
    }
  }
  return looked(by_bytes);
}

// The entries of one settling whose photos cannot be reached now (a disk
// that is not mounted may hold thousands): the first few are named on
// standard error, the rest counted in one line.
class Unreachable {
 public:
  void note(const std::string &backup, const std::string &photo) {
    if (++count_ <= named)
      left_unused(backup, "its photo cannot be reached at " + photo +
                              " now; it is put right once found under another of its names, and looked for "
                              "again at the next start");
  }
  void tell_the_rest() const {
    if (count_ > named)
      log_note(std::to_string(count_ - named) +
               " more backups in Vornel's \"rewrites\" folder are left unused: their photos cannot be reached now; "
               "they are put right once found under other names, and looked for again at the next start");
  }

 private:
  static constexpr std::size_t named = 3;
  std::size_t count_ = 0;
};

// Says that the start could not reach the photo of the entry named `name`
// at `photo` in this run.
void note_unreached(const std::string &name, const std::string &photo) {
  Journal &all = journal();
  const std::lock_guard<std::mutex> hold(all.lock);
  if (Pending *const entry = all.pending.find(name)) entry->unreached = photo;
}

// The entry's photo, open, and the name it was opened by: the one the
// entry gives, or, where that leads to another file or nothing and the
// numbers last, a name in the folder of its backup (which was the photo's)
// that the recorded inode number has now: a photo renamed beside its
// backup is still found. -1 where neither is there.
std::pair<int, std::string> open_recorded_photo(const JournalEntry &entry) {
  Descriptor named(open_photo(entry.photo));
  if (named.fd >= 0 && (!numbers_last(named.fd) || entry_is_of(entry, named.fd))) return {named.release(), entry.photo};
  for (const std::string &path : names_numbered(folder_of(entry.mark.backup), entry.identity.inode))
    if (Descriptor photo(open_photo(path)); photo.fd >= 0 && numbers_last(photo.fd) && entry_is_of(entry, photo.fd))
      return {photo.release(), path};
  // The name leads to another file, which judge_entry tells as such.
  return {named.release(), entry.photo};
}

// Answers the folder of the entry's photo where that photo was reached.
std::optional<std::string> settle_at_start(const std::string &name, const JournalEntry &entry,
                                           Unreachable &unreachable) {
  const auto [opened, path] = open_recorded_photo(entry);
  const Descriptor photo(opened);
  if (photo.fd < 0) {
    unreachable.note(entry.mark.backup, entry.photo);
    note_unreached(name, entry.photo);
    return std::nullopt;
  }
  // The lock is taken before the entry, as a writer takes them: a writer
  // that holds it settles the entry itself meanwhile.
  struct stat status {};
  if (!lock_photo(photo.fd, photo_lock_wait()) || ::fstat(photo.fd, &status) != 0) return folder_of(path);
  set_start_on(std::pair{status.st_dev, status.st_ino});
  const std::optional<std::vector<std::string>> claimed = claim({name}, Busy::skip);
  if (claimed && !claimed->empty()) {
    const SettleOutcome outcome = settle_entry(name, entry, photo.fd, path);
    let_go(*claimed, outcome.settled ? std::vector<std::string>{name} : std::vector<std::string>{});
  }
  set_start_on(std::nullopt);
  return folder_of(path);
}

// The entries a settling tries: every one pending, but those whose photo
// an earlier settling of this run could not reach and whose path still
// leads nowhere, which cost one look at that path and say nothing more.
std::vector<std::string> entries_to_try() {
  Journal &all = journal();
  std::vector<std::pair<std::string, std::optional<std::string>>> pending;
  {
    const std::unique_lock<std::mutex> hold = loaded_journal(all);
    for (const std::string &name : all.pending.names()) pending.emplace_back(name, all.pending.find(name)->unreached);
  }
  std::vector<std::string> names;
  for (const auto &[name, unreached] : pending) {
    struct stat status {};
    if (!unreached || ::lstat(unreached->c_str(), &status) == 0) names.push_back(name);
  }
  return names;
}

// How many entries a settling reads at one opening of the journal.
constexpr std::size_t entries_read_together = 256;

// Reads the entries named `names` at one opening of the journal, putting
// aside those that are none of Vornel's.
std::vector<std::pair<std::string, std::optional<JournalEntry>>> entries_named(const std::vector<std::string> &names) {
  std::vector<std::pair<std::string, std::optional<JournalEntry>>> entries;
  read_journal_entries(
      names, [&entries](const std::string &name, const std::optional<JournalEntry> &entry, const std::string &why) {
        if (!entry && !why.empty()) put_entry_aside(name, why);
        entries.emplace_back(name, entry);
      });
  return entries;
}

}  // namespace

std::vector<std::string> settle_journalled_backups() {
  Unreachable unreachable;
  std::set<std::string> reached;
  const std::vector<std::string> names = entries_to_try();
  for (std::size_t from = 0; from < names.size() && !replacements_abandoned(); from += entries_read_together) {
    const auto end = names.begin() + static_cast<std::ptrdiff_t>(std::min(names.size(), from + entries_read_together));
    for (const auto &[name, entry] : entries_named({names.begin() + static_cast<std::ptrdiff_t>(from), end})) {
      if (replacements_abandoned()) break;
      if (!entry)
        let_go({}, {name});
      else if (std::optional<std::string> folder = settle_at_start(name, *entry, unreachable))
        reached.insert(std::move(*folder));
    }
  }
  unreachable.tell_the_rest();
  return {reached.begin(), reached.end()};
}

bool journal_may_hold(const std::string &path, const struct stat &seen) {
  if (journal().none_pending || !S_ISREG(seen.st_mode)) return false;
  return !entries_maybe_of(seen.st_ino, seen.st_size, numbers_last_at(path)).empty();
}

int settle_journalled_backups_of(int file, const std::string &path) {
  const std::optional<std::vector<std::string>> claimed = claim(entries_maybe_of(file), Busy::wait);
  if (!claimed) return ECANCELED;
  std::vector<std::string> settled;
  int answer = 0;
  const bool lasting = numbers_last(file);
  for (const std::string &name : *claimed) {
    const std::optional<JournalEntry> entry = entry_named(name);
    const SettleOutcome outcome = !entry    ? SettleOutcome{true, 0}
                                  : lasting ? settle_entry(name, *entry, file, path)
                                            : settle_found_apart(name, *entry, file, path);
    if (outcome.settled)
      settled.push_back(name);
    else if (answer == 0)
      answer = outcome.answer;
  }
  let_go(*claimed, settled);
  return answer;
}

Looked journalled_cut_short(int file) {
  // Most photos have no entry: nothing more of them is looked at.
  for (const std::string &name : entries_maybe_of(file)) {
    std::string why;
    const std::optional<JournalEntry> entry = read_journal_entry(name, why);
    if (!entry) continue;
    if (const Looked found = looked_at(*entry, file); found.refused != 0 || found.puts_back) return found;
  }
  return {};
}

bool waited_for_the_start(const std::string &path) {
  Journal &all = journal();
  std::unique_lock<std::mutex> hold(all.lock);
  // The start's own listener may write what it put right.
  if (!all.start_on || all.start_thread == std::this_thread::get_id()) return false;
  hold.unlock();
  // Where the numbers do not last, the start's photo may be any of the file
  // system's files under this name.
  struct stat named {};
  if (::stat(path.c_str(), &named) != 0) return false;
  const bool any_on_device = !numbers_last_at(path);
  const auto on_it = [&] {
    return all.start_on && all.start_on->first == named.st_dev &&
           (any_on_device || all.start_on->second == named.st_ino);
  };
  hold.lock();
  if (!on_it()) return false;
  while (on_it() && !replacements_abandoned()) all.freed.wait_for(hold, abandon_check);
  return true;
}

}  // namespace vornel::files
