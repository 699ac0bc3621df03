#include "base/cut_short_judgement.h"

#include "base/backup_key.h"
#include "base/file_system_turns.h"
#include "base/file_writing.h"
#include "base/photo_identity.h"
#include "base/private_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace vornel::files {

namespace {

// Where the file system cannot lock files, a backup is taken for one its
// writer left only when it is an hour old: no rewrite takes that long.
constexpr std::time_t unlockable_backup_age = 3600;
// What a backup's record takes beside its block hashes: its fixed lines,
// and at most a name of 255 bytes each written as %XX and numbers of 20
// digits.
constexpr off_t least_record_head = 256;
constexpr off_t most_record_head = 2048;

// Whether the file system told of lasts its numbers: it has an identity of
// its own, which outlives a mount, and tells a file's names together.
bool lasting(const struct statfs &status) {
  int halves[2] = {};
  std::memcpy(halves, &status.f_fsid, sizeof halves);
  return (halves[0] != 0 || halves[1] != 0) && !names_told_apart(status);
}

// Whether a birth time recorded and one told now show another file.
bool born_apart(const std::optional<BirthTime> &recorded, const std::optional<BirthTime> &now) {
  return recorded && now && recorded != now;
}

}  // namespace

bool numbers_last(int file) {
  struct statfs status {};
  return ::fstatfs(file, &status) == 0 && lasting(status);
}

bool numbers_last_at(const std::string &path) {
  struct statfs status {};
  return ::statfs(path.c_str(), &status) == 0 && lasting(status);
}

std::vector<std::string> names_numbered(const std::string &folder, ino_t inode) {
  std::vector<std::string> names;
  DIR *listing = ::opendir(folder.c_str());
  if (listing == nullptr) return names;
  while (const dirent *entry = ::readdir(listing))
    if (entry->d_ino == inode) names.push_back(folder + "/" + entry->d_name);
  ::closedir(listing);
  return names;
}

bool names_file(const std::string &path, int file) {
  struct stat named {};
  struct stat held {};
  return ::lstat(path.c_str(), &named) == 0 && ::fstat(file, &held) == 0 && named.st_dev == held.st_dev &&
         named.st_ino == held.st_ino;
}

PhotoProof proof_of_photo(int file, const BackupRecord &record, int backup, const std::string &backup_path) {
  const std::optional<PhotoIdentity> now = identity_of(file);
  struct stat backup_status {};
  if (!now || ::fstat(backup, &backup_status) != 0) return {Proof::none, "its photo cannot be looked at"};
  // A backup lies beside its photo: whatever device number a new mount gave
  // them, they share it.
  if (backup_status.st_dev != now->device) return {Proof::none, "its photo is on another file system now"};
  if (numbers_last(file)) {
    const PhotoIdentity recorded{now->device, now->file_system, record.inode, record.owner, record.born};
    if (const std::optional<const char *> why = why_not_same_file(recorded, *now)) return {Proof::none, *why};
    return {Proof::identity};
  }
  if (!names_file(folder_of(backup_path) + "/" + record.file_name, file))
    return {Proof::none, "its photo is not the file named beside it"};
  if (now->owner != record.owner)
    return {Proof::none, "its photo has another owner than it had: another file may have its name"};
  if (born_apart(record.born, now->born))
    return {Proof::none, "its photo was made after the backup was taken: another file has its name"};
  return {Proof::bytes};
}

namespace {

// The proof of a file found by what it holds: on the backup's file system
// and of the recorded owner, it is the photo once its bytes show a mix.
PhotoProof proof_of_mix(int file, const BackupRecord &record, int backup) {
  struct stat held {};
  struct stat backup_status {};
  if (::fstat(file, &held) != 0 || ::fstat(backup, &backup_status) != 0)
    return {Proof::none, "its photo cannot be looked at"};
  if (backup_status.st_dev != held.st_dev) return {Proof::none, "its photo is on another file system now"};
  if (held.st_uid != record.owner) return {Proof::none, "the file has another owner than its photo had"};
  return {Proof::bytes};
}

}  // namespace

Settling judge_backup_into(const std::string &path, int backup, const ReadBackup &read, int file, FoundBy found) {
  const PhotoProof proof =
      found == FoundBy::mix ? proof_of_mix(file, read.record, backup) : proof_of_photo(file, read.record, backup, path);
  if (proof.proof == Proof::none) return {Settled::not_its_photo, proof.why};
  // Only a mix proves a file found by its bytes; the backup's old bytes are
  // read once it does.
  const Holds holds = what_file_holds(file, backup, read);
  if (found == FoundBy::mix && holds != Holds::mixed)
    return {Settled::not_its_photo, "the file holds other bytes than a rewrite cut short leaves"};
  if (bytes_hash(backup, read.old_bytes_at) != read.record.old_hash)
    return {Settled::stays, "its old bytes are not those it was taken with"};
  switch (holds) {
    case Holds::old_bytes:
    case Holds::new_bytes: return {Settled::whole, {}};
    case Holds::mixed: return {Settled::put_back, {}};
    case Holds::something_else: break;
  }
  // Where only the bytes could prove the file the backup's, they did not.
  if (proof.proof == Proof::bytes)
    return {Settled::not_its_photo, "the bytes of the file named beside it are not those of a rewrite cut short"};
  return {Settled::stays, "its photo holds other bytes than the rewrite left"};
}

namespace {

// Whether a writer is on the backup, or may be.
bool held_by_writer(int backup, const struct stat &status, std::time_t now) {
  if (::flock(backup, LOCK_EX | LOCK_NB) == 0) return false;
  return errno == EWOULDBLOCK || now - status.st_ctim.tv_sec < unlockable_backup_age;
}

}  // namespace

Judged judge_backup(const std::string &path, Act act, Descriptor &backup, std::optional<ReadBackup> &read,
                    std::string &why, std::time_t now) {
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
  const int access = act == Act::settle ? O_RDWR : O_RDONLY;
  if (looked_at) backup.fd = ::open(path.c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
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
  // The look takes no lock, not even for a moment: one it held could make
  // the start or a writer find the backup held and leave the photo torn. Its
  // holder's work shows in the photo's bytes, a mix of old and new while it
  // is at it, by which the look then judges it as a write would once the
  // holder lets go.
  if (act == Act::settle && held_by_writer(backup.fd, status, now)) return Judged::held;
  // Emptied by the writer that used it, which was stopped before its name went.
  if (status.st_size == 0) return Judged::emptied;
  RecordFault fault = RecordFault::not_signed;
  read = read_backup(backup.fd, backup_key(), &fault);
  if (read) return Judged::usable;
  why = record_fault_text(fault);
  return Judged::unusable;
}

namespace {

// Settles the usable backup open as `backup` under `path`, read as `read`,
// into the file open as `file`, or, for the look, says what that would do.
Settling settled_by(Act act, const std::string &path, int backup, const ReadBackup &read, int file, FoundBy found) {
  return act == Act::settle ? settle_backup_into(path, backup, read, file, found)
                            : judge_backup_into(path, backup, read, file, found);
}

}  // namespace

Settling backup_at(const std::string &path, int file, Act act) {
  Descriptor backup(-1);
  std::optional<ReadBackup> read;
  std::string why;
  switch (judge_backup(path, act, backup, read, why, std::time(nullptr))) {
    case Judged::usable: break;
    case Judged::emptied:
      if (act == Act::settle) remove_emptied_backup(path, backup.fd);
      return {Settled::gone, {}};
    // Used, put away by the user once they had looked at it, or on a disk
    // that is not there now.
    case Judged::missing: return {Settled::gone, {}};
    case Judged::held: return {Settled::stays, "another Vornel holds it"};
    case Judged::unusable: return {Settled::stays, why};
  }
  const Settling by_record = settled_by(act, path, backup.fd, *read, file, FoundBy::record);
  // Where the numbers do not last, the name the record gives may be gone,
  // renamed or another file's while the photo lives on under another name:
  // its bytes still tell it.
  if (by_record.settled != Settled::not_its_photo || numbers_last(file)) return by_record;
  const Settling by_mix = settled_by(act, path, backup.fd, *read, file, FoundBy::mix);
  return by_mix.settled == Settled::not_its_photo ? by_record : by_mix;
}

namespace {

// Whether the user whose id is `user` may write the file with `status`:
// its owner, anyone where others may write it, or a member of its group
// where that may write it (an access list may let in more; that is not
// looked at).
bool may_write(uid_t user, const struct stat &status) {
  if (user == status.st_uid) return (status.st_mode & S_IWUSR) != 0;
  if ((status.st_mode & S_IWOTH) != 0) return true;
  if ((status.st_mode & S_IWGRP) == 0) return false;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd *found = nullptr;
  if (::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return false;
  int count = 64;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) {
    groups.resize(static_cast<std::size_t>(count));
    if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) return false;
  }
  groups.resize(static_cast<std::size_t>(count));
  return std::find(groups.begin(), groups.end(), status.st_gid) != groups.end();
}

// Whether `size` is that of a backup of old bytes of `old_size` for new
// ones of `new_size`: its record, then the old bytes.
// The sizes are a mark's, which anyone who may write the photo may have
// written: nothing is added to them, and nothing taken from one that is
// not smaller.
bool backup_size_fits(off_t size, off_t old_size, off_t new_size) {
  if (old_size < 0 || new_size < 0 || size <= old_size) return false;
  const off_t hashes = (new_size / backup_block + (new_size % backup_block != 0 ? 1 : 0)) * 16;
  const off_t beyond_old = size - old_size;
  return beyond_old >= hashes && beyond_old - hashes >= least_record_head && beyond_old - hashes <= most_record_head;
}

// Whether the backup the mark on `file` (named `path`) names can be the
// backup another user's Vornel made, which that Vornel puts back when it
// next starts: that user's private file (a regular file, mode 0600, one
// name) of a backup's size for the mark, in the photo's own folder, of a
// user who may write the photo. A mark or backup that is anything else, no
// Vornel puts right.
bool may_be_anothers_backup(const RewriteMark &mark, int file, const std::string &path) {
  struct stat backup {};
  struct stat photo {};
  if (!backup_name_matches(name_in_folder(mark.backup)) || ::lstat(mark.backup.c_str(), &backup) != 0 ||
      ::fstat(file, &photo) != 0)
    return false;
  const std::string folder = folder_of(mark.backup);
  const bool photos_folder =
      folder == folder_of(path) || (numbers_last(file) && !names_numbered(folder, photo.st_ino).empty());
  return photos_folder && backup.st_dev == photo.st_dev && S_ISREG(backup.st_mode) &&
         (backup.st_mode & 07777) == 0600 && backup.st_nlink == 1 && backup.st_uid != ::geteuid() &&
         backup_size_fits(backup.st_size, mark.old_bytes.size, mark.new_bytes.size) && may_write(backup.st_uid, photo);
}

// What a writer is told of a marked photo that holds neither its old nor
// its new bytes whole and whose backup cannot be used.
int cut_short_answer(const RewriteMark &mark, int file, const std::string &path) {
  struct stat backup {};
  const bool seen = ::lstat(mark.backup.c_str(), &backup) == 0;
  if (seen ? backup.st_uid == ::geteuid() : errno == ENOENT) return EUCLEAN;
  return may_be_anothers_backup(mark, file, path) ? EOWNERDEAD : ENOTRECOVERABLE;
}

// Whether the photo open as `file` holds what the entry's rewrite leaves
// whole, or its owner said so by taking the mark it took off.
bool taken_for_whole(int file, const JournalEntry &entry) {
  return holds_whole(file, entry.mark.old_bytes) || holds_whole(file, entry.mark.new_bytes) ||
         (entry.marked && unmarked(file));
}

}  // namespace

CutShort judge_mark(int file, const RewriteMark &mark, const std::string &path, Act act) {
  CutShort judged{backup_at(mark.backup, file, act)};
  // A folder renamed, or mounted elsewhere, keeps the backup beside the
  // photo under its own name.
  if (const std::string beside = folder_of(path) + "/" + name_in_folder(mark.backup);
      judged.settling.settled == Settled::gone && beside != mark.backup)
    judged.settling = backup_at(beside, file, act);
  if (judged.put_right()) return judged;
  // Without its backup, the file is written only where it is whole.
  judged.whole = holds_whole(file, mark.old_bytes) || holds_whole(file, mark.new_bytes);
  if (!judged.whole) judged.answer = cut_short_answer(mark, file, path);
  return judged;
}

namespace {

// Whether the file open as `file` is of a size the photo the mark is on can
// have while cut short.
bool of_a_size_cut_short(int file, const RewriteMark &mark) {
  struct stat status {};
  return ::fstat(file, &status) == 0 && sizes_cut_short(mark.old_bytes.size, mark.new_bytes.size).hold(status.st_size);
}

}  // namespace

CutShort judge_entry_by_bytes(int file, const JournalEntry &entry, Act act) {
  const CutShort another{
      {Settled::not_its_photo, "the file holds other bytes than a rewrite cut short leaves"}, false, 0, true};
  if (!of_a_size_cut_short(file, entry.mark)) return another;
  Descriptor backup(-1);
  std::optional<ReadBackup> read;
  std::string why;
  switch (judge_backup(entry.mark.backup, act, backup, read, why, std::time(nullptr))) {
    case Judged::usable: {
      CutShort judged{settled_by(act, entry.mark.backup, backup.fd, *read, file, FoundBy::mix)};
      if (judged.settling.settled == Settled::not_its_photo) return another;
      if (!judged.put_right()) judged.answer = EBADE;
      return judged;
    }
    case Judged::held: return {{Settled::stays, "another Vornel holds it"}, false, EBUSY};
    // Used up by a rewrite that went on to its end: its photo was whole.
    case Judged::emptied: return another;
    case Judged::missing: why = "it cannot be found"; break;
    case Judged::unusable: break;
  }
  // Without the record, a file of a file system that numbers files apart as
  // the entry's photo's did is told from the photo only by being whole.
  if (entry.identity.file_system || holds_whole(file, entry.mark.old_bytes) || holds_whole(file, entry.mark.new_bytes))
    return another;
  return {{Settled::stays, why}, false, EBADE, false, true};
}

Looked looked(const CutShort &judged) { return {judged.answer, judged.settling.settled == Settled::put_back}; }

bool entry_is_of(const JournalEntry &entry, int file) {
  const std::optional<PhotoIdentity> now = identity_of(file);
  if (!now) return false;
  // An entry written where the file system told no identity of its own
  // names its photo by numbers that did not last either.
  if (numbers_last(file) && entry.identity.file_system) return !why_not_same_file(entry.identity, *now);
  return names_file(entry.photo, file) && entry.identity.owner == now->owner &&
         !born_apart(entry.identity.born, now->born);
}

CutShort judge_entry(int file, const JournalEntry &entry, Act act) {
  // Nothing of another file is settled for it, nor crossed out.
  if (!entry_is_of(entry, file)) return {{Settled::not_its_photo, "its photo is another file now"}, false, 0, true};
  CutShort judged{backup_at(entry.mark.backup, file, act)};
  // The backup's discarding crossed the entry out.
  if (judged.put_right()) return judged;
  judged.whole = taken_for_whole(file, entry);
  // A photo that still carries the mark is refused with the mark's words.
  if (!judged.whole && !rewrite_mark_text(file)) judged.answer = EBADE;
  return judged;
}

}  // namespace vornel::files
