/*
 * Stops in-place rewrites of photos at chosen system calls, sweeps the folder and checks what the
 * photo, its other names and its backup then hold. The photo under test has a second hard link,
 * which has replace_file write into it in place, with a backup beside it. A hook sees the writer's
 * system calls before they run: it may kill the process, fail the call or note the order of steps.
 * Kills happen in a child that killed_during starts, while the sweep runs in the test's own
 * process, where a hook must be taken off again. Rows that need another user's files make them
 * through as_nobody, which takes root.
 */
#include "base/file_replacement.h"
#include "base/backup_file.h"

#include "access_list_fixture.h"
#include "rewrite_fixture.h"
#include "support/test_paths.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vornel::files {
namespace {

using test::as_nobody;
using test::backups_in;
using test::folder_entries;
using test::inode_at;
using test::kill_at_positional_write;
using test::killed_during;
using test::new_photo;
using test::old_photo;
using test::shorter_new_photo;
using test::status_of_fd;
using test::SystemCall;
using test::write_text;

namespace fs = std::filesystem;

// Each row goes through the same course: a rewrite is killed at one step, another program may then
// touch the photo, the folder is swept, and the photo is marked at last. The sweep has to choose
// between old bytes, new bytes and leaving everything alone by what it finds on the disk.
TEST(LeftoverBackup, AKilledRewriteIsPutRightOnlyWhileItsPhotoHoldsWhatTheWriterLeft) {
  enum class Kill {
    beforeNewBytesGoIn,
    whileNewBytesGoIn,
    beforePhotoIsCut,
    beforePhotoIsFlushed,
    beforeBackupGoes,
    whileBackupIsCopied
  };
  enum class Then { nothing, photoReplaced, photoEditedInPlace };
  // The two kinds of foreign bytes differ in their file: otherBytes lie in a new file that took
  // the photo's name, edited ones in the photo's own file, so that both its names show them.
  enum class Left { oldBytes, newBytes, otherBytes, edited };
  struct Case {
    const char *name;
    Kill kill;
    Then then;
    bool named;    // where the file system has no unnamed files
    bool shorter;  // the new bytes are fewer than the old
    Left photo;    // what the photo's name holds once the folder is swept
    Left link;     // and its other name
    // True where the photo holds something that neither the writer nor its backup accounts for:
    // going back would destroy the edit, and removing the backup would lose the old bytes.
    bool backupStays;
  };
  // In the row where the photo is replaced, the name IMG_0042.JPG leads to a new file while the
  // other name still leads to the half-written one. The sweep must therefore put the old bytes
  // back through the other name, leave the new file alone, and may then drop the backup.
  const Case cases[] = {
      {"killed before the new bytes go in", Kill::beforeNewBytesGoIn, Then::nothing, false, false, Left::oldBytes,
       Left::oldBytes, false},
      {"killed while the new bytes go in", Kill::whileNewBytesGoIn, Then::nothing, false, false, Left::oldBytes,
       Left::oldBytes, false},
      {"killed while the new bytes go in, named temporaries", Kill::whileNewBytesGoIn, Then::nothing, true, false,
       Left::oldBytes, Left::oldBytes, false},
      {"killed while fewer new bytes go in", Kill::whileNewBytesGoIn, Then::nothing, false, true, Left::oldBytes,
       Left::oldBytes, false},
      {"killed before the photo is cut to fewer new bytes", Kill::beforePhotoIsCut, Then::nothing, false, true,
       Left::oldBytes, Left::oldBytes, false},
      {"killed before fewer new bytes are flushed", Kill::beforePhotoIsFlushed, Then::nothing, false, true,
       Left::newBytes, Left::newBytes, false},
      {"killed once the photo is flushed, before its backup goes", Kill::beforeBackupGoes, Then::nothing, false, false,
       Left::newBytes, Left::newBytes, false},
      {"killed while the backup is copied, named temporaries", Kill::whileBackupIsCopied, Then::nothing, true, false,
       Left::oldBytes, Left::oldBytes, false},
      {"killed, then the photo replaced by another program", Kill::whileNewBytesGoIn, Then::photoReplaced, false, false,
       Left::otherBytes, Left::oldBytes, false},
      {"killed, then the photo edited in place by another program", Kill::whileNewBytesGoIn, Then::photoEditedInPlace,
       false, false, Left::edited, Left::edited, true},
  };
  int row = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = test::scratch_dir(("killed rewrite " + std::to_string(row++)).c_str());
    const fs::path photo = folder / "IMG_0042.JPG";
    const fs::path link = folder / "Best of 2026.jpg";
    write_text(photo, old_photo());
    fs::create_hard_link(photo, link);  // rewritten in place
    // Taken before the rewrite, which keeps the number as it writes in place. From here on the
    // hooks tell the photo from its backup and temporaries by it, whatever name or descriptor is
    // used.
    const ino_t inode = inode_at(photo);
    const std::string &new_bytes = c.shorter ? shorter_new_photo() : new_photo();
    const auto is_photo = [inode](const struct stat &status) { return status.st_ino == inode; };
    test::SystemCallHook hook;
    // The number says at which matching write the kill comes: at the first the photo is still
    // whole, at the second it holds a part of the new bytes.
    if (c.kill == Kill::beforeNewBytesGoIn) hook = kill_at_positional_write(is_photo, 1);
    if (c.kill == Kill::whileNewBytesGoIn) hook = kill_at_positional_write(is_photo, 2);
    // The backup has no number to look for until the writer makes it, so a positional write into a
    // file other than the photo is taken for the copying.
    if (c.kill == Kill::whileBackupIsCopied)
      hook = kill_at_positional_write([inode](const struct stat &status) { return status.st_ino != inode; }, 2);
    if (c.kill == Kill::beforePhotoIsCut)
      hook = [inode](SystemCall call, int fd, const char *) {
        // The photo now has the shorter new bytes at its start and the tail of the old ones after
        // them. That is neither version whole, which is why this row expects the old bytes back.
        if (call == SystemCall::ftruncate && status_of_fd(fd).st_ino == inode) ::kill(::getpid(), SIGKILL);
        return true;
      };
    // The photo's first flush is of the mark that it is being rewritten.
    if (c.kill == Kill::beforePhotoIsFlushed)
      hook = [inode, flushes = std::make_shared<std::atomic<int>>(0)](SystemCall call, int fd, const char *) {
        // The count goes up only for flushes of the photo, as the conditions before it are tried
        // first. At the second one the new bytes are in and the photo is cut to length. A killed
        // process loses nothing it has already written to the system, so the sweep finds the new
        // bytes whole and keeps them.
        if (call == SystemCall::fsync && status_of_fd(fd).st_ino == inode && ++*flushes == 2)
          ::kill(::getpid(), SIGKILL);
        return true;
      };
    if (c.kill == Kill::beforeBackupGoes)
      hook = [](SystemCall call, int, const char *path) {
        // The backup gets its name while the writer runs, so it is known by the pattern of that
        // name.
        if (call == SystemCall::unlink && backup_name_matches(fs::path(path).filename().string()))
          ::kill(::getpid(), SIGKILL);
        return true;
      };

    ASSERT_TRUE(killed_during(hook, [&] {
      // Set in the child alone, so that the variable reaches neither the sweep below nor the rows
      // after this one.
      if (c.named) ::setenv("VORNEL_NAMED_TEMPORARIES", "1", 1);
      replace_file(photo.string(), [&](int file) { return write_all(file, new_bytes.data(), new_bytes.size()); });
    })) << "the writer was not killed at its step";
    if (c.then == Then::photoReplaced) {
      // Renaming a finished copy over the photo gives the name another inode, as programs that
      // save by replacement do.
      write_text(folder / "other program's copy", "another program's photo");
      fs::rename(folder / "other program's copy", photo);
    }
    if (c.then == Then::photoEditedInPlace) write_text(photo, "edited by another program");

    // Whatever the photo holds once settled may still be on its way to the
    // disk: a backup that still holds the old bytes may go only once it is
    // there.
    const std::vector<std::string> backups = backups_in(folder);
    // Where the kill left no backup, or an empty one, there are no old bytes whose removal would
    // have to wait for a flush.
    const bool holds_old_bytes = backups.size() == 1 && fs::file_size(folder / backups.front()) > 0;
    auto steps = std::make_shared<std::vector<std::string>>();
    test::set_system_call_hook([inode, steps](SystemCall call, int fd, const char *path) {
      // Looked for by number, since the photo's name may lead to another program's file by now.
      if (call == SystemCall::fsync && status_of_fd(fd).st_ino == inode) steps->push_back("photo flushed");
      if (call == SystemCall::unlink && backup_name_matches(fs::path(path).filename().string()))
        steps->push_back("backup removed");
      return true;
    });
    // The sweep is told that it is two minutes later, so that leftovers made a moment ago count as
    // too old to belong to a writer still at work.
    sweep_leftovers(folder.string(), ::time(nullptr) + 120);
    test::set_system_call_hook({});
    const auto removed = std::find(steps->begin(), steps->end(), "backup removed");
    // The search ends where the backup was removed and gives that place back when it finds no
    // flush. With the steps "photo flushed", "backup removed" it stops at the first and passes;
    // with "backup removed" alone, or with the flush after it, the check fails.
    if (holds_old_bytes && removed != steps->end())
      EXPECT_NE(std::find(steps->begin(), removed, "photo flushed"), removed) << "the backup went before its photo";

    const auto expected = [&](Left left) -> std::string {
      switch (left) {
        case Left::oldBytes: return old_photo();
        case Left::newBytes: return new_bytes;
        case Left::otherBytes: return "another program's photo";
        case Left::edited: return "edited by another program";
      }
      return {};
    };
    // Compared inside EXPECT_TRUE so that a failure prints a size and not the bytes of two photos.
    EXPECT_TRUE(test::read_file(photo) == expected(c.photo)) << "the photo holds " << fs::file_size(photo) << " bytes";
    EXPECT_TRUE(test::read_file(link) == expected(c.link)) << "its other name holds " << fs::file_size(link);
    EXPECT_EQ(backups_in(folder).size(), c.backupStays ? 1u : 0u);
    // The photo and its other name make two, a backup that stays makes three. A temporary file
    // left under a name of its own would show here.
    EXPECT_EQ(folder_entries(folder).size(), (c.backupStays ? 3u : 2u));

    // And the photo takes its mark, unless it may be half written still: a
    // backup that stays leaves it to the user, until they have looked at it,
    // put it away and taken the photo's mark off (the photo may hold
    // anything).
    const auto mark = [&] {
      return replace_file(photo.string(), [](int file) { return write_all(file, "marked", 6); });
    };
    if (c.backupStays) {
      // The refusal must also leave the photo as it is, which the next line checks, before the
      // user's own steps are played through.
      EXPECT_EQ(mark(), EUCLEAN);
      EXPECT_TRUE(test::read_file(photo) == expected(c.photo));
      fs::remove(folder / backups_in(folder).front());
      ::removexattr(photo.c_str(), test::mark_attribute);
    }
    EXPECT_EQ(mark(), 0);
    EXPECT_EQ(test::read_file(photo), "marked");
    EXPECT_TRUE(backups_in(folder).empty());
  }
}

// Both the sweep and two rewrites run past the planted names. Nothing planted may be followed,
// written into, removed or taken for a backup, and neither rewrite may fail because of it.
TEST(LeftoverBackup, NothingPlantedUnderABackupsNameReachesAPhotoOrKeepsItFromItsMark) {
  enum class Kind { othersHardLinkToUsersFile, othersSymbolicLink, othersPipe, othersFolder, usersPartialCopy };
  struct Case {
    const char *name;
    Kind kind;
  };
  const Case cases[] = {
      {"another user's hard link to a file of the user's", Kind::othersHardLinkToUsersFile},
      {"another user's symbolic link to the user's notes", Kind::othersSymbolicLink},
      {"another user's pipe", Kind::othersPipe},
      {"another user's folder", Kind::othersFolder},
      {"the user's own partial copy of another photo", Kind::usersPartialCopy},
  };
  const bool root = ::geteuid() == 0;
  int row = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Without root the one row left is the user's own partial copy, which needs no second user.
    if (c.kind != Kind::usersPartialCopy && !root) continue;
    // A folder everyone may write in and only owners may remove from, as
    // the system's temporary folder or a shared drop folder is.
    const fs::path folder = test::scratch_dir(("planted " + std::to_string(row++)).c_str());
    fs::permissions(folder, fs::perms::all | fs::perms::sticky_bit);
    const fs::path photo = folder / "P.jpg";
    const fs::path other = folder / "R.jpg";
    const fs::path notes = folder / "notes.txt";
    write_text(photo, "the user's photo");
    fs::create_hard_link(photo, folder / "P copy.jpg");  // rewritten in place
    // This makes 23 + 65536 = 65559 bytes, so the 32768 copied under the backup names below are a
    // true part of it.
    write_text(other, "the user's other photo " + std::string(1 << 16, 'r'));
    write_text(notes, "the user's notes");
    // Where Linux protects hard links, a user may link to another's file only if they can read and
    // write it. With narrower permissions the planted link itself would be refused.
    fs::permissions(notes, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                               fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
    // Under the name a backup of P.jpg had before backups were named at
    // random, and under one of the names backups have now.
    const std::vector<std::string> names = {".P.jpg.vornel-backup", ".vornel-0123456789abcdef.backup"};
    // What is planted belongs to the other user, and the errno of the first one that fails comes
    // back as the answer. The partial copy counts as made here, since the user writes it below.
    const int planted = as_nobody({}, [&] {
      for (const std::string &name : names) {
        const fs::path path = folder / name;
        const bool made = c.kind == Kind::othersHardLinkToUsersFile ? ::link(notes.c_str(), path.c_str()) == 0
                          : c.kind == Kind::othersSymbolicLink      ? ::symlink(notes.c_str(), path.c_str()) == 0
                          : c.kind == Kind::othersPipe              ? ::mkfifo(path.c_str(), 0666) == 0
                          : c.kind == Kind::othersFolder            ? ::mkdir(path.c_str(), 0777) == 0
                                                                    : true;
        if (!made) return errno;
      }
      return 0;
    });
    if (c.kind == Kind::usersPartialCopy)
      for (const std::string &name : names) write_text(folder / name, test::read_file(other).substr(0, 1 << 15));
    else
      ASSERT_EQ(planted, 0) << std::strerror(planted);
    // Taken with the planted names in place, so that the comparison at the end shows both a
    // planted entry that went and a leftover that came.
    const std::set<std::string> before = folder_entries(folder);

    // A minute later, another photo there is marked, then this one.
    sweep_leftovers(folder.string(), ::time(nullptr) + 120);
    EXPECT_EQ(replace_file(other.string(), [](int file) { return write_all(file, "other marked", 12); }), 0);
    EXPECT_EQ(replace_file(photo.string(), [](int file) { return write_all(file, "marked", 6); }), 0);

    EXPECT_EQ(test::read_file(photo), "marked");
    // The other name shows the new bytes too, so the photo was written in place, the way that
    // needs a backup, in spite of the names already taken.
    EXPECT_EQ(test::read_file(folder / "P copy.jpg"), "marked");
    EXPECT_EQ(test::read_file(other), "other marked");
    // A writer that opened the planted hard or symbolic link as its backup would have written over
    // these notes.
    EXPECT_EQ(test::read_file(notes), "the user's notes");
    EXPECT_EQ(folder_entries(folder), before);
    for (const std::string &name : names) {
      // Asked of the name itself: following a planted symbolic link would tell of the notes
      // instead.
      const fs::file_status planted_status = fs::symlink_status(folder / name);
      if (c.kind == Kind::othersPipe) EXPECT_EQ(planted_status.type(), fs::file_type::fifo);
      if (c.kind == Kind::othersFolder) EXPECT_EQ(planted_status.type(), fs::file_type::directory);
      if (c.kind == Kind::othersSymbolicLink) EXPECT_EQ(planted_status.type(), fs::file_type::symlink);
      if (c.kind == Kind::usersPartialCopy) EXPECT_EQ(fs::file_size(folder / name), 1u << 15);
    }
  }
  // Said last, so that the row that needs no root has been checked by then.
  if (!root) GTEST_SKIP() << "another user's planted files need root to make";
}

TEST(LeftoverBackup, ABackupGrantsNobodyWhatItsPhotoDenies) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user needs root to be";
  using namespace test_lists;
  const fs::path folder = test::scratch_dir("backup access");
  // Everyone may enter and read the folder, so the refusals below come from the files' own access
  // lists.
  fs::permissions(folder, fs::perms::all);
  const fs::path photo = folder / "IMG_0042.JPG";
  write_text(photo, old_photo());
  fs::create_hard_link(photo, folder / "link.jpg");
  ::chmod(photo.c_str(), 0644);
  // Everyone may read it but nobody, whom its access list shuts out.
  const std::string list = access_list({{owner_entry, 6, no_id},
                                        {named_user, 0, test::other_user},
                                        {owning_group, 4, no_id},
                                        {mask_entry, 4, no_id},
                                        {others_entry, 4, no_id}});
  if (::setxattr(photo.c_str(), test::access_list_attribute, list.data(), list.size(), 0) != 0)
    GTEST_SKIP() << "the file system keeps no access lists";
  // And the folder gives every new file in it a list that lets nobody in.
  const std::string default_list = access_list({{owner_entry, 7, no_id},
                                                {named_user, 6, test::other_user},
                                                {owning_group, 7, no_id},
                                                {mask_entry, 7, no_id},
                                                {others_entry, 7, no_id}});
  test::set_attribute(folder, "system.posix_acl_default", default_list);
  const ino_t inode = inode_at(photo);
  ASSERT_TRUE(killed_during(
      kill_at_positional_write([inode](const struct stat &status) { return status.st_ino == inode; }, 2), [&] {
        replace_file(photo.string(), [](int file) { return write_all(file, new_photo().data(), new_photo().size()); });
      }));
  const std::vector<std::string> backups = backups_in(folder);
  ASSERT_EQ(backups.size(), 1u);

  const auto read_as_nobody = [](const fs::path &path) {
    return as_nobody({}, [&path] {
      const int file = ::open(path.c_str(), O_RDONLY);
      return file >= 0 ? 0 : errno;
    });
  };
  // Shows first that the list is enforced here, without which the backup's refusal would prove
  // little.
  EXPECT_EQ(read_as_nobody(photo), EACCES);
  EXPECT_EQ(read_as_nobody(folder / backups.front()), EACCES) << "the backup shows the old bytes to nobody";
  // Nor is the backup one the sweep could not trust.
  sweep_leftovers(folder.string(), ::time(nullptr) + 120);
  EXPECT_TRUE(test::read_file(photo) == old_photo());
  EXPECT_EQ(backups_in(folder).size(), 0u);
}

// In a folder everyone may write in, another user removes a photo that a
// killed rewrite left half written, and makes files of their own until one
// has the photo's inode number, with the half-written bytes in it.
TEST(LeftoverBackup, ABackupNeverGoesIntoAnotherUsersFileMadeUnderItsPhotosNumber) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user needs root to be";
  const fs::path folder = test::scratch_dir("reused number");
  // No sticky bit here, unlike the folder of planted files: another user must be able to remove
  // the photo's names.
  fs::permissions(folder, fs::perms::all);
  const fs::path photo = folder / "IMG_0042.JPG";
  write_text(photo, old_photo());
  fs::create_hard_link(photo, folder / "link.jpg");
  const ino_t inode = inode_at(photo);
  ASSERT_TRUE(killed_during(
      kill_at_positional_write([inode](const struct stat &status) { return status.st_ino == inode; }, 2), [&] {
        replace_file(photo.string(), [](int file) { return write_all(file, new_photo().data(), new_photo().size()); });
      }));
  // Their file gets exactly these bytes, so that neither number nor content tells it from the
  // photo and its owner has to.
  const std::string half_written = test::read_file(photo);
  ASSERT_EQ(backups_in(folder).size(), 1u);
  const fs::path backup = folder / backups_in(folder).front();
  const std::string backup_bytes = test::read_file(backup);
  const int made = as_nobody({}, [&] {
    // The number is free again only once both names are gone.
    if (::unlink(photo.c_str()) != 0 || ::unlink((folder / "link.jpg").c_str()) != 0) return errno;
    // Files that got another number stay where they are and keep it taken, so each further try is
    // given a different one. ENOENT after 4096 tries tells that the photo's never came up, and the
    // test is skipped.
    for (int attempt = 0; attempt < 4096; ++attempt) {
      const fs::path theirs = folder / ("theirs " + std::to_string(attempt));
      const Descriptor file(::open(theirs.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666));
      if (file.fd < 0) return errno;
      if (status_of_fd(file.fd).st_ino != inode) continue;
      if (!write_all(file.fd, half_written.data(), half_written.size()) || ::rename(theirs.c_str(), photo.c_str()) != 0)
        return errno;
      return 0;
    }
    return ENOENT;
  });
  if (made == ENOENT) GTEST_SKIP() << "the file system gave no file the photo's number again";
  ASSERT_EQ(made, 0) << std::strerror(made);
  ASSERT_EQ(inode_at(photo), inode);

  testing::internal::CaptureStderr();
  sweep_leftovers(folder.string(), ::time(nullptr) + 120);
  const std::string log = testing::internal::GetCapturedStderr();

  EXPECT_TRUE(test::read_file(photo) == half_written) << "the user's old bytes went into another user's file";
  EXPECT_TRUE(test::read_file(backup) == backup_bytes) << "the only copy of the old bytes went";
  // The backup stays for the user to deal with, so the log has to name it and say why it was not
  // used.
  EXPECT_NE(log.find(backup.filename().string() + " is left unused: its photo has another owner"), std::string::npos)
      << log;
}

// Until the folder is flushed, a power cut could bring the backup back beside a photo whose write
// was already reported as done.
TEST(LeftoverBackup, AWriteIsDoneOnlyOnceItsBackupsRemovalIsOnDisk) {
  const fs::path folder = test::scratch_dir("backup removal");
  const fs::path photo = folder / "IMG_0042.JPG";
  write_text(photo, "the photo as it was");
  fs::create_hard_link(photo, folder / "link.jpg");
  auto steps = std::make_shared<std::vector<std::string>>();
  test::set_system_call_hook([steps, folder_inode = inode_at(folder)](SystemCall call, int fd, const char *path) {
    if (call == SystemCall::unlink && backup_name_matches(fs::path(path).filename().string()))
      steps->push_back("backup removed");
    // A removed name is a change to the folder, so the flush that matters is one on the folder's
    // own descriptor.
    if (call == SystemCall::fsync && status_of_fd(fd).st_ino == folder_inode) steps->push_back("folder flushed");
    return true;
  });
  const int answer = replace_file(photo.string(), [](int file) { return write_all(file, "marked", 6); });
  test::set_system_call_hook({});
  ASSERT_EQ(answer, 0);
  ASSERT_GE(steps->size(), 2u);
  // The folder may be flushed earlier in the write as well, so just the last two steps are
  // compared. The size check above keeps end() - 2 within the list.
  EXPECT_EQ(std::vector<std::string>(steps->end() - 2, steps->end()),
            (std::vector<std::string>{"backup removed", "folder flushed"}));
  EXPECT_EQ(test::read_file(photo), "marked");
}

TEST(LeftoverBackup, AFileSystemWithoutLocksStillTakesRewritesInPlace) {
  const fs::path folder = test::scratch_dir("no locks");
  const fs::path photo = folder / "IMG_0042.JPG";
  write_text(photo, "the photo as it was");
  fs::create_hard_link(photo, folder / "link.jpg");
  test::set_system_call_hook([](SystemCall call, int, const char *) {
    // Returning false makes the call fail with the errno set here, as on a file system that offers
    // no locks; every other call goes through.
    if (call != SystemCall::lock) return true;
    errno = ENOLCK;
    return false;
  });
  const int answer = replace_file(photo.string(), [](int file) { return write_all(file, "marked", 6); });
  test::set_system_call_hook({});
  EXPECT_EQ(answer, 0) << std::strerror(answer);
  // Read through the other name, to show that the write still went into the same file and did not
  // fall back to replacing it.
  EXPECT_EQ(test::read_file(folder / "link.jpg"), "marked");
  EXPECT_EQ(folder_entries(folder), (std::set<std::string>{"IMG_0042.JPG", "link.jpg"}));
}

}  // namespace
}  // namespace vornel::files
