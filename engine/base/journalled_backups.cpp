#include "base/journalled_backups.h"

#include "base/backup_file.h"
#include "base/file_writing.h"
#include "base/leftover_backups.h"
#include "base/pending_entries.h"
#include "base/photo_identity.h"
#include "base/photo_lock.h"
#include "base/put_right_listener.h"
#include "base/replacements_under_way.h"
#include "base/rewrite_journal.h"
#include "base/rewrite_mark.h"
#include "base/writer_log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace vornel::files {

namespace {

// The entries the journal held when first asked (an earlier run's: this
// run's own are settled by their writers), less those settled since. Read
// from the names alone, so that the first writer of a run, whichever thread
// it is on, reads no entry and opens no backup for it.
struct Journal {
  std::mutex lock;  // never held across a call on a photo
  std::condition_variable freed;
  bool loaded = false;
  PendingEntries pending;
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
  }
  return hold;
}

// Whether the busy entry may be of the file with `status` under another of
// its names: a file system that numbers each name of a file apart, or locks
// nothing, lets a writer through another name in while the start puts the
// photo right. Only a file with other names, on that device, of a size the
// photo can have meanwhile waits; any other goes on at once.
bool may_be_busy_photo(const Pending &entry, const struct stat &status) {
  return entry.busy && (entry.inode == status.st_ino ||
                        (entry.busy_device == status.st_dev && status.st_nlink > 1 &&
                         status.st_size >= entry.sizes.first && status.st_size <= entry.sizes.second));
}

// The names of the entries of the file with `status`, each taken as busy,
// once no busy entry may be of it.
std::vector<std::string> claim_entries_of(const struct stat &status) {
  Journal &all = journal();
  std::unique_lock<std::mutex> hold = loaded_journal(all);
  all.freed.wait(hold, [&] {
    return std::none_of(all.pending.busy().begin(), all.pending.busy().end(),
                        [&](const Pending *entry) { return may_be_busy_photo(*entry, status); });
  });
  std::vector<std::string> names;
  for (Pending *entry : all.pending.of_inode(status.st_ino)) {
    all.pending.set_busy(*entry, true);
    entry->busy_device = status.st_dev;
    names.push_back(entry->name);
  }
  return names;
}

// Takes the entry named `name`, of a photo on `device`, as busy for the
// start: false where a writer has it, or it is settled.
bool claim_entry(const std::string &name, const JournalEntry &entry, dev_t device) {
  Journal &all = journal();
  const std::lock_guard<std::mutex> hold(all.lock);
  Pending *const found = all.pending.find(name);
  if (found == nullptr || found->busy) return false;
  all.pending.set_busy(*found, true);
  found->busy_device = device;
  found->sizes = std::minmax(entry.mark.old_bytes.size, entry.mark.new_bytes.size);
  return true;
}

// Lets the claimed entries go, those settled out of the list.
void let_go(const std::vector<std::string> &claimed, const std::vector<std::string> &settled) {
  Journal &all = journal();
  {
    const std::lock_guard<std::mutex> hold(all.lock);
    for (const std::string &name : settled) all.pending.remove(name);
    for (const std::string &name : claimed)
      if (Pending *const entry = all.pending.find(name)) all.pending.set_busy(*entry, false);
  }
  all.freed.notify_all();
}

std::vector<std::string> pending_names() {
  Journal &all = journal();
  const std::unique_lock<std::mutex> hold = loaded_journal(all);
  return all.pending.names();
}

// The entry named `name`; nothing where it is gone or was put aside.
std::optional<JournalEntry> entry_named(const std::string &name) {
  std::string why;
  std::optional<JournalEntry> entry = read_journal_entry(name, why);
  if (!entry && !why.empty()) put_entry_aside(name, why);
  return entry;
}

// Whether the photo open as `file` holds what the entry's rewrite leaves
// whole, or its owner said so by taking the mark it took off.
bool taken_for_whole(int file, const JournalEntry &entry) {
  return holds_whole(file, entry.mark.old_bytes) || holds_whole(file, entry.mark.new_bytes) ||
         (entry.marked && unmarked(file));
}

struct Outcome {
  bool settled = false;
  int answer = 0;  // for a writer, where it is not settled
};

// Settles `entry` (named `name`) into the photo open as `file` (`now`),
// which the caller locked, named `path`.
Outcome settle_entry(const std::string &name, const JournalEntry &entry, int file, const PhotoIdentity &now,
                     const std::string &path) {
  const Settling settling = settle_named_backup(entry.mark.backup, file);
  // The backup's discarding crossed the entry out.
  if (settling.done() && settling.settled != Settled::gone) {
    tell_put_right(path);
    return {true, 0};
  }
  // Another file: the photo is not here now, and the entry waits for it.
  if (settling.settled == Settled::not_its_photo || why_not_same_file(entry.identity, now)) return {};
  if (taken_for_whole(file, entry)) {
    if (::fsync(file) != 0) return {false, last_failure()};
    if (settling.settled == Settled::stays)
      left_unused(entry.mark.backup, settling.why + "; its photo is whole again, so it may be deleted");
    forget_rewrite(entry.mark.backup, entry.identity.inode);
    tell_put_right(path);
    return {true, 0};
  }
  left_unused(entry.mark.backup, settling.settled == Settled::gone ? "it is gone" : settling.why);
  log_note("the entry " + name + " in Vornel's \"rewrites\" folder keeps " + path +
           " from being written: it holds neither its old nor its new bytes whole");
  // A photo that still carries the mark is refused with the mark's words.
  return {false, rewrite_mark_text(file) ? 0 : EBADE};
}

// Says the busy entry named `name` is of a photo on `device`.
void set_busy_device(const std::string &name, dev_t device) {
  Journal &all = journal();
  {
    const std::lock_guard<std::mutex> hold(all.lock);
    if (Pending *const entry = all.pending.find(name)) entry->busy_device = device;
  }
  all.freed.notify_all();
}

// The entries of one settling whose photos cannot be reached now (a disk
// that is not mounted may hold thousands): the first few are named on
// standard error, the rest counted in one line.
class Unreachable {
 public:
  void note(const std::string &backup, const std::string &photo) {
    if (++count_ <= named)
      left_unused(backup, "its photo cannot be reached at " + photo + " now; it is looked for again at the next start");
  }
  void tell_the_rest() const {
    if (count_ > named)
      log_note(std::to_string(count_ - named) +
               " more backups in Vornel's \"rewrites\" folder are left unused: their photos cannot be reached now; "
               "they are looked for again at the next start");
  }

 private:
  static constexpr std::size_t named = 3;
  std::size_t count_ = 0;
};

void settle_at_start(const std::string &name, Unreachable &unreachable) {
  const std::optional<JournalEntry> entry = entry_named(name);
  if (!entry) return let_go({}, {name});
  // Taken before the photo is opened, so that a writer through another of
  // its names that the file system numbers apart waits from the first.
  if (!claim_entry(name, *entry, entry->identity.device)) return;
  const Descriptor photo(open_photo(entry->photo));
  if (photo.fd < 0) {
    unreachable.note(entry->mark.backup, entry->photo);
    return let_go({name}, {});
  }
  const std::optional<PhotoIdentity> now = identity_of(photo.fd);
  // A writer that holds it settles it before it reads it.
  if (!now || !lock_photo(photo.fd, photo_lock_wait())) return let_go({name}, {});
  set_busy_device(name, now->device);
  const Outcome outcome = settle_entry(name, *entry, photo.fd, *now, entry->photo);
  let_go({name}, outcome.settled ? std::vector<std::string>{name} : std::vector<std::string>{});
}

}  // namespace

void settle_journalled_backups() {
  Unreachable unreachable;
  for (const std::string &name : pending_names()) {
    if (replacements_abandoned()) break;
    settle_at_start(name, unreachable);
  }
  unreachable.tell_the_rest();
}

int settle_journalled_backups_of(int file, const std::string &path) {
  const std::optional<PhotoIdentity> now = identity_of(file);
  struct stat status {};
  if (!now || ::fstat(file, &status) != 0) return 0;
  const std::vector<std::string> claimed = claim_entries_of(status);
  std::vector<std::string> settled;
  int answer = 0;
  for (const std::string &name : claimed) {
    const std::optional<JournalEntry> entry = entry_named(name);
    const Outcome outcome = entry ? settle_entry(name, *entry, file, *now, path) : Outcome{true, 0};
    if (outcome.settled)
      settled.push_back(name);
    else if (answer == 0)
      answer = outcome.answer;
  }
  let_go(claimed, settled);
  return answer;
}

bool journal_may_hold(const std::string &path) {
  {
    Journal &all = journal();
    const std::unique_lock<std::mutex> hold = loaded_journal(all);
    if (all.pending.empty()) return false;
  }
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  Journal &all = journal();
  const std::unique_lock<std::mutex> hold = loaded_journal(all);
  return !all.pending.of_inode(status.st_ino).empty();
}

int journalled_cut_short(int file) {
  struct stat status {};
  if (::fstat(file, &status) != 0) return 0;
  std::vector<std::string> names;
  {
    Journal &all = journal();
    const std::unique_lock<std::mutex> hold = loaded_journal(all);
    for (const Pending *entry : all.pending.of_inode(status.st_ino)) names.push_back(entry->name);
  }
  // Most photos have no entry: nothing more of them is looked at.
  if (names.empty() || rewrite_mark_text(file)) return 0;
  const std::optional<PhotoIdentity> now = identity_of(file);
  for (const std::string &name : names) {
    std::string why;
    const std::optional<JournalEntry> entry = read_journal_entry(name, why);
    if (now && entry && !why_not_same_file(entry->identity, *now) && !taken_for_whole(file, *entry)) return EBADE;
  }
  return 0;
}

}  // namespace vornel::files
