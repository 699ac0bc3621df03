#include "base/backup_key.h"
#include "base/backup_record.h"
#include "base/file_replacement.h"
#include "base/rewrite_mark.h"

#include "access_list_fixture.h"
#include "rewrite_fixture.h"
#include "system_call_seam.h"
#include "support/test_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vornel::files {
namespace {

using test::folder_entries;
using test::write_text;

namespace fs = std::filesystem;

constexpr std::size_t block = 4096;

// A photo of two blocks, and bytes that a backup claiming to be of it would
// put into it: the sweep puts a backup's old bytes back where the photo holds
// old bytes in some blocks and new ones in others, which a record can be
// made to claim of any photo.
const std::string photo_bytes = std::string(block, 'x') + std::string(block, 'y');
const std::string claimed_new = std::string(block, 'z') + std::string(block, 'y');
const std::string foreign_bytes = std::string(block, 'x') + std::string(block, 'E');

// Other old bytes of the same length.
const std::string other_old_bytes = std::string(block, 'x') + std::string(block, 'F');

constexpr off_t huge = std::numeric_limits<off_t>::max();

enum class Made {
  signedByUser,
  signedWithAnotherKey,
  alteredAfterSigning,
  forAnotherOwner,
  forAnotherBirth,
  carryingOtherOldBytes,
  unsignedWithHugeNewSize,
  signedWithHugeNewSize,
  signedWithHugeOldSize,
  signedWithABlockHashShort,
  // Signed, then a field or the check written another way that reads as the
  // same: only what was signed, byte for byte, is read.
  signedThenInodeWithALeadingZero,
  signedThenCheckInCapitals,
  // Its disk mounted anew since, under another device number.
  forAnotherDevice,
};

// The text of `made`'s record of `photo`, once signed.
std::string altered_text(std::string text, Made made, const BackupRecord &record) {
  const auto replace = [&text](const std::string &line, const std::string &by) {
    text.replace(text.find(line), line.size(), by);
  };
  if (made == Made::alteredAfterSigning)
    replace("inode: " + std::to_string(record.inode) + "\n", "inode: " + std::to_string(record.inode ^ 1) + "\n");
  if (made == Made::unsignedWithHugeNewSize)
    replace("new size: " + std::to_string(record.new_size) + "\n", "new size: " + std::to_string(huge) + "\n");
  if (made == Made::signedThenInodeWithALeadingZero)
    replace("inode: " + std::to_string(record.inode) + "\n", "inode: 0" + std::to_string(record.inode) + "\n");
  if (made == Made::signedThenCheckInCapitals) {
    const std::size_t check = text.find("check: ") + 7;
    for (std::size_t at = check; text[at] != '\n'; ++at) text[at] = static_cast<char>(std::toupper(text[at]));
  }
  return text;
}

// A backup of `photo` whose old bytes are foreign_bytes, made as `made` says
// (signed for another file, then made to name this one, for
// alteredAfterSigning).
std::string backup_claiming(const fs::path &photo, Made made) {
  const fs::path new_bytes = photo.parent_path() / "claimed";
  const fs::path old_bytes = photo.parent_path() / "claimed old";
  write_text(new_bytes, claimed_new);
  write_text(old_bytes, foreign_bytes);
  const Descriptor fresh(::open(new_bytes.c_str(), O_RDONLY));
  const Descriptor old(::open(old_bytes.c_str(), O_RDONLY));
  const Descriptor target(::open(photo.c_str(), O_RDONLY));
  const struct stat status = test::status_of_fd(target.fd);
  BackupRecord record;
  record.file_name = photo.filename().string();
  record.device = made == Made::forAnotherDevice ? status.st_dev + 7 : status.st_dev;
  record.inode = made == Made::alteredAfterSigning ? status.st_ino ^ 1 : status.st_ino;
  record.owner = made == Made::forAnotherOwner ? status.st_uid + 1 : status.st_uid;
  record.born = birth_time(target.fd);
  if (made == Made::forAnotherBirth) ++record.born->seconds;
  record.old_size = made == Made::signedWithHugeOldSize ? huge : static_cast<off_t>(foreign_bytes.size());
  record.old_hash = *bytes_hash(old.fd, 0);
  record.new_size = made == Made::signedWithHugeNewSize ? huge : static_cast<off_t>(claimed_new.size());
  record.new_blocks = block_hashes(fresh.fd)->blocks;
  if (made == Made::signedWithABlockHashShort) record.new_blocks.pop_back();
  record.new_past_old = *hash_to_block_end(fresh.fd, static_cast<off_t>(foreign_bytes.size()));
  fs::remove(new_bytes);
  fs::remove(old_bytes);
  BackupKey other_key{};
  other_key.fill(7);
  const std::string text = backup_record_text(record, made == Made::signedWithAnotherKey ? other_key : backup_key());
  return altered_text(text, made, record) + (made == Made::carryingOtherOldBytes ? other_old_bytes : foreign_bytes);
}

TEST(BackupTrust, OnlyABackupThatNobodyButTheUsersOwnProgramCanHaveWrittenIsUsed) {
  struct Case {
    const char *name;
    Made made;
    mode_t mode;
    bool access_list;  // one that lets another user write it, beside mode 0600
    bool second_name;  // a hard link elsewhere
    bool others_file;  // another user's (needs root)
    bool used;
    // Why it is left unused, where it is the record that is at fault.
    const char *why = nullptr;
  };
  constexpr const char *unsigned_record = "it does not carry a record this user's Vornel signed";
  constexpr const char *malformed = "its record carries this user's signature but is not one as Vornel writes them";
  const Case cases[] = {
      {"signed by the user's own program", Made::signedByUser, 0600, false, false, false, true},
      {"signed with another key", Made::signedWithAnotherKey, 0600, false, false, false, false, unsigned_record},
      {"altered after signing", Made::alteredAfterSigning, 0600, false, false, false, false, unsigned_record},
      {"writable by its group", Made::signedByUser, 0660, false, false, false, false},
      {"writable by everyone", Made::signedByUser, 0666, false, false, false, false},
      {"with an access list", Made::signedByUser, 0600, true, false, false, false},
      {"with a second name", Made::signedByUser, 0600, false, true, false, false},
      {"another user's", Made::signedByUser, 0600, false, false, true, false},
      // A file made anew under the photo's inode number once it was removed.
      {"signed for a file of another owner", Made::forAnotherOwner, 0600, false, false, false, false},
      {"signed for a file born at another time", Made::forAnotherBirth, 0600, false, false, false, false},
      {"signed, carrying other old bytes of the same length", Made::carryingOtherOldBytes, 0600, false, false, false,
       false},
      {"unsigned, of new bytes near 2^63", Made::unsignedWithHugeNewSize, 0600, false, false, false, false},
      {"signed, of new bytes near 2^63", Made::signedWithHugeNewSize, 0600, false, false, false, false, malformed},
      {"signed, its new bytes' block hashes one short", Made::signedWithABlockHashShort, 0600, false, false, false,
       false, malformed},
      {"signed, of old bytes near 2^63", Made::signedWithHugeOldSize, 0600, false, false, false, false,
       "it holds fewer or more old bytes than its record says"},
      {"signed, then its inode written with a leading zero", Made::signedThenInodeWithALeadingZero, 0600, false, false,
       false, false},
      {"signed, then its check written in capitals", Made::signedThenCheckInCapitals, 0600, false, false, false, false},
      {"signed on the disk under another device number", Made::forAnotherDevice, 0600, false, false, false, true},
  };
  int row = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.others_file && ::geteuid() != 0) continue;
    const fs::path folder = test::scratch_dir(("trust " + std::to_string(row++)).c_str());
    const fs::path photo = folder / "P.jpg";
    write_text(photo, photo_bytes);
    if (c.made == Made::forAnotherBirth && !birth_time(Descriptor(::open(photo.c_str(), O_RDONLY)).fd)) continue;
    const std::string backup = backup_claiming(photo, c.made);
    const fs::path planted = folder / ".vornel-0123456789abcdef.backup";
    write_text(planted, backup);
    ::chmod(planted.c_str(), c.mode);
    if (c.access_list) {
      using namespace test_lists;
      const std::string list = access_list({{owner_entry, 6, no_id},
                                            {named_user, 6, test::other_user},
                                            {owning_group, 0, no_id},
                                            {mask_entry, 0, no_id},
                                            {others_entry, 0, no_id}});
      test::set_attribute(planted, test::access_list_attribute, list);
    }
    if (c.second_name)
      fs::create_hard_link(planted, test::scratch_dir(("trust link " + std::to_string(row)).c_str()) / "b");
    if (c.others_file) ASSERT_EQ(::chown(planted.c_str(), test::other_user, test::other_users_group), 0);
    ASSERT_EQ(fs::status(planted).permissions(), static_cast<fs::perms>(c.mode));

    testing::internal::CaptureStderr();
    sweep_leftovers(folder.string(), ::time(nullptr) + 120);
    const std::string log = testing::internal::GetCapturedStderr();

    if (c.used) {
      EXPECT_EQ(test::read_file(photo), foreign_bytes) << "the sweep did not use a backup it should trust";
      EXPECT_FALSE(fs::exists(planted));
      continue;
    }
    EXPECT_EQ(test::read_file(photo), photo_bytes) << "another's bytes went into the photo";
    EXPECT_EQ(test::read_file(planted), backup) << "the backup was not left as it was";
    EXPECT_NE(log.find(planted.filename().string() + " is left unused"), std::string::npos) << log;
    if (c.why != nullptr) EXPECT_NE(log.find(std::string("is left unused: ") + c.why), std::string::npos) << log;
    // And it keeps the photo from nothing.
    EXPECT_EQ(replace_file(photo.string(), test::contents("marked")), 0);
    EXPECT_EQ(test::read_file(photo), "marked");
    EXPECT_EQ(folder_entries(folder), (std::set<std::string>{"P.jpg", planted.filename().string()}));
  }
}

// A disk mounted anew keeps its backups beside their photos, whatever its
// device number: a backup goes back into a photo of the file system it lies
// on now. A file of another file system that has the photo's inode number,
// owner and birth time is never taken for it, whatever its mark says: not
// where the record names the backup's own device, nor where it names the
// device the other file system was mounted under since.
TEST(BackupTrust, ABackupGoesBackOnlyIntoAPhotoOfTheFileSystemItLiesOn) {
  const fs::path elsewhere = fs::path("/dev/shm") / ("vornel trust " + std::to_string(::getpid()));
  const fs::path folder = test::scratch_dir("trust across file systems");
  std::error_code failed;
  fs::create_directories(elsewhere, failed);
  struct stat here {};
  struct stat there {};
  if (failed || ::stat(folder.c_str(), &here) != 0 || ::stat(elsewhere.c_str(), &there) != 0 ||
      here.st_dev == there.st_dev)
    GTEST_SKIP() << "no second file system to write in";
  struct Case {
    const char *name;
    dev_t recorded;
  };
  for (const Case &c : {Case{"its record naming the backup's own device", here.st_dev},
                        Case{"its record naming the photo's device", there.st_dev}}) {
    SCOPED_TRACE(c.name);
    const fs::path photo = elsewhere / "P.jpg";
    write_text(photo, photo_bytes);
    // Signed for the file over there, as if it were the one the disk here
    // held.
    std::string backup = backup_claiming(photo, Made::signedByUser);
    const std::optional<ReadBackup> read = [&] {
      const fs::path plain = folder / "plain";
      write_text(plain, backup);
      return read_backup(Descriptor(::open(plain.c_str(), O_RDONLY)).fd, backup_key());
    }();
    ASSERT_TRUE(read);
    BackupRecord record = read->record;
    record.device = c.recorded;
    backup = backup_record_text(record, backup_key()) + foreign_bytes;
    const fs::path planted = folder / ".vornel-0123456789abcdef.backup";
    write_text(planted, backup);
    ::chmod(planted.c_str(), 0600);
    const fs::path plain_new = folder / "new";
    write_text(plain_new, claimed_new);
    const std::optional<BlockHashes> new_hashes = block_hashes(Descriptor(::open(plain_new.c_str(), O_RDONLY)).fd);
    ASSERT_TRUE(new_hashes);
    fs::remove(plain_new);
    fs::remove(folder / "plain");
    RewriteMark mark{planted.string(),
                     {static_cast<off_t>(photo_bytes.size()), BytesHash{}},
                     *blocks_proof(new_hashes->size, new_hashes->blocks)};
    test::set_attribute(photo, test::mark_attribute, mark_text(mark));

    testing::internal::CaptureStderr();
    const int answer = replace_file(photo.string(), test::contents("marked"));
    testing::internal::GetCapturedStderr();

    EXPECT_EQ(answer, EUCLEAN) << std::strerror(answer);
    EXPECT_EQ(test::read_file(photo), photo_bytes) << "a backup went into a file of another file system";
    EXPECT_EQ(test::read_file(planted), backup);
    fs::remove(planted);
  }
  fs::remove_all(elsewhere);
}

// What a test puts where the key is kept: a key file (or something else in
// its place), and the data folder that holds it.
enum class Found { nothing, usersKey, symbolicLink, readableByOthers, secondName, shortFile, othersFile, folder };
enum class Folder {
  own,
  othersFolder,
  groupWritable,
  worldWritable,
  accessList,
  symbolicLink,
  linkIntoOpenFolder,
  linkIntoOthersFolder,
  swapped
};

struct KeyCase {
  const char *name;
  Found found;
  Folder folder = Folder::own;
};

const std::string planted_key(32, 'k');

// Plants `c.found` in the data folder `folder` of the data home `home`.
void plant_key(const KeyCase &c, const fs::path &home, const fs::path &folder) {
  const fs::path key_path = folder / "backup-key";
  const fs::path target = home / "notes.txt";
  if (c.found == Found::symbolicLink) {
    write_text(target, planted_key);
    ::chmod(target.c_str(), 0600);
    fs::create_symlink(target, key_path);
  }
  if (c.found == Found::usersKey || c.found == Found::readableByOthers || c.found == Found::secondName ||
      c.found == Found::othersFile) {
    write_text(key_path, planted_key);
    ::chmod(key_path.c_str(), c.found == Found::readableByOthers ? 0644 : 0600);
  }
  if (c.found == Found::secondName) fs::create_hard_link(key_path, home / "second name");
  if (c.found == Found::othersFile) ASSERT_EQ(::chown(key_path.c_str(), test::other_user, test::other_users_group), 0);
  if (c.found == Found::shortFile) {
    write_text(key_path, "short");
    ::chmod(key_path.c_str(), 0600);
  }
  if (c.found == Found::folder) fs::create_directory(key_path);
}

// Makes the data folder `home`/Vornel as `c.folder` has it; the folder the
// key is planted in (the link's target, for a symbolic link).
fs::path make_data_folder(const KeyCase &c, const fs::path &home) {
  const fs::path data = home / "Vornel";
  const bool linked = c.folder == Folder::symbolicLink || c.folder == Folder::linkIntoOpenFolder ||
                      c.folder == Folder::linkIntoOthersFolder;
  const fs::path folder = linked ? home / "above" / "linked" : data;
  fs::create_directories(folder);
  ::chmod(folder.c_str(), 0700);
  if (linked) fs::create_symlink(folder, data);
  // Whoever may rename the folder above the data folder may put another in
  // its place.
  if (c.folder == Folder::linkIntoOpenFolder) ::chmod((home / "above").c_str(), 0777);
  if (c.folder == Folder::linkIntoOthersFolder)
    ::chown((home / "above").c_str(), test::other_user, test::other_users_group);
  if (c.folder == Folder::groupWritable) ::chmod(folder.c_str(), 0770);
  if (c.folder == Folder::worldWritable) ::chmod(folder.c_str(), 01777);
  if (c.folder == Folder::accessList) {
    using namespace test_lists;
    test::set_attribute(folder, test::access_list_attribute,
                        access_list({{owner_entry, 7, no_id},
                                     {named_user, 7, test::other_user},
                                     {owning_group, 0, no_id},
                                     {mask_entry, 7, no_id},
                                     {others_entry, 0, no_id}}));
  }
  if (c.folder == Folder::othersFolder) ::chown(folder.c_str(), test::other_user, test::other_users_group);
  return folder;
}

// Swaps the data folder `data` for a new one the moment the key is first
// written, after it was judged; the judged folder goes to `moved`.
void swap_when_the_key_is_written(const fs::path &data, const fs::path &moved) {
  test::set_system_call_hook([data, moved, swapped = false](test::SystemCall call, int, const char *) mutable {
    if (call != test::SystemCall::pwrite || swapped) return true;
    swapped = true;
    fs::rename(data, moved);
    fs::create_directory(data);
    return true;
  });
}

TEST(BackupTrust, TheKeyIsTheUsersOwnFileAndOneThatIsNotIsNeverUsed) {
  const KeyCase cases[] = {
      {"no key yet", Found::nothing},
      {"a key of the user's", Found::usersKey},
      {"a symbolic link to a file of the user's", Found::symbolicLink},
      {"a key others may read", Found::readableByOthers},
      {"a key with a second name", Found::secondName},
      {"a key of the wrong length", Found::shortFile},
      {"another user's key", Found::othersFile},
      {"a folder", Found::folder},
      {"no key yet in another user's folder", Found::nothing, Folder::othersFolder},
      {"a key in another user's folder", Found::usersKey, Folder::othersFolder},
      {"a key in a folder of the user's its group may write", Found::usersKey, Folder::groupWritable},
      {"no key yet in a folder of the user's everyone may write", Found::nothing, Folder::worldWritable},
      {"a key in a folder of the user's another user may write by its access list", Found::usersKey,
       Folder::accessList},
      {"no key yet in a symbolic link to a folder of the user's", Found::nothing, Folder::symbolicLink},
      {"a key in a symbolic link to a folder of the user's", Found::usersKey, Folder::symbolicLink},
      {"a key in a symbolic link into a folder others may write", Found::usersKey, Folder::linkIntoOpenFolder},
      {"no key yet in a symbolic link into another user's folder", Found::nothing, Folder::linkIntoOthersFolder},
      {"no key yet in a folder swapped for another after it was judged", Found::nothing, Folder::swapped},
  };
  const char *const data_home = std::getenv("XDG_DATA_HOME");
  const std::string kept_data_home = data_home != nullptr ? data_home : "";
  std::optional<BackupKey> runs_own;
  int row = 0;
  for (const KeyCase &c : cases) {
    SCOPED_TRACE(c.name);
    if ((c.found == Found::othersFile || c.folder == Folder::othersFolder ||
         c.folder == Folder::linkIntoOthersFolder) &&
        ::geteuid() != 0)
      continue;
    const fs::path home = test::scratch_dir(("key home " + std::to_string(row++)).c_str());
    const fs::path folder = make_data_folder(c, home);
    const fs::path key_path = folder / "backup-key";
    plant_key(c, home, folder);
    const fs::file_status before = fs::symlink_status(key_path);
    if (c.folder == Folder::swapped) swap_when_the_key_is_written(home / "Vornel", home / "judged");

    ::setenv("XDG_DATA_HOME", home.c_str(), 1);
    testing::internal::CaptureStderr();
    const BackupKey first = backup_key();
    test::set_system_call_hook({});
    const BackupKey second = c.folder == Folder::swapped ? first : backup_key();
    const std::string log = testing::internal::GetCapturedStderr();
    ::setenv("XDG_DATA_HOME", kept_data_home.c_str(), 1);

    const std::string key(first.begin(), first.end());
    EXPECT_EQ(first, second) << "backups made in this run could not be settled in it";
    if (c.folder == Folder::swapped) {
      EXPECT_EQ(test::read_file(home / "judged" / "backup-key"), key) << "the key was not made in the folder judged";
      EXPECT_EQ(folder_entries(home / "Vornel"), std::set<std::string>{}) << "the folder put in its place was written";
      EXPECT_EQ(log, "");
      continue;
    }
    // A folder of the user's that others may write in is made the user's
    // alone before its key is used.
    // So is one a symbolic link of the user's leads to, where nobody else
    // may change where it leads.
    const bool users_folder = c.folder == Folder::own || c.folder == Folder::groupWritable ||
                              c.folder == Folder::worldWritable || c.folder == Folder::accessList ||
                              c.folder == Folder::symbolicLink;
    if (users_folder)
      EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all) << "others may still reach the key's folder";
    if (c.found == Found::nothing && users_folder) {
      EXPECT_EQ(test::read_file(key_path), key);
      EXPECT_EQ(fs::status(key_path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
      EXPECT_EQ(fs::hard_link_count(key_path), 1u);
      EXPECT_EQ(log, "");
      continue;
    }
    if (c.found == Found::usersKey && users_folder) {
      EXPECT_EQ(key, planted_key);
      EXPECT_EQ(log, "");
      continue;
    }
    EXPECT_NE(key, planted_key) << "a key nobody can vouch for was used";
    EXPECT_EQ(first, runs_own.value_or(first)) << "backups were not signed with the run's own key";
    runs_own = first;
    EXPECT_NE(log.find("backup-key is not used"), std::string::npos) << log;
    EXPECT_EQ(fs::symlink_status(key_path).type(), before.type()) << "the key file was made or replaced";
    EXPECT_EQ(fs::symlink_status(key_path).permissions(), before.permissions());
    if (c.found == Found::symbolicLink) EXPECT_EQ(test::read_file(home / "notes.txt"), planted_key);
  }
}

TEST(BackupTrust, WhyTheKeyIsNotUsedIsToldOnceARun) {
  const fs::path home = test::scratch_dir("key refused");
  make_data_folder({"a symbolic link into a folder others may write", Found::nothing, Folder::linkIntoOpenFolder},
                   home);
  const char *const data_home = std::getenv("XDG_DATA_HOME");
  const std::string kept_data_home = data_home != nullptr ? data_home : "";
  ::setenv("XDG_DATA_HOME", home.c_str(), 1);
  testing::internal::CaptureStderr();
  std::vector<KeyRefusal> told;
  const auto listen = [&told] { on_key_refused([&told](const KeyRefusal &refusal) { told.push_back(refusal); }); };
  backup_key();
  listen();
  EXPECT_EQ(told.size(), 1u) << "a refusal before the listener came was not told";
  backup_key();
  listen();
  backup_key();
  testing::internal::GetCapturedStderr();
  ::setenv("XDG_DATA_HOME", kept_data_home.c_str(), 1);
  on_key_refused({});
  ASSERT_EQ(told.size(), 1u) << "the run told it more than once";
  // The first refusal of the run is told, which an earlier test may have met.
  EXPECT_EQ(told[0].folder.substr(told[0].folder.rfind('/')), "/Vornel");
  EXPECT_FALSE(told[0].why.empty());
}

}  // namespace
}  // namespace vornel::files
