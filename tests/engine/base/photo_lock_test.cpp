#include "base/file_replacement.h"
#include "base/photo_lock.h"

#include "rewrite_fixture.h"
#include "support/test_paths.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <functional>

namespace vornel::files {
namespace {

using test::backups_in;
using test::contents;
using test::folder_entries;
using test::inode_at;
using test::status_of_fd;
using test::SystemCall;
using test::write_text;

namespace fs = std::filesystem;

// Another writer comes while the first is half way through its new bytes:
// the hook runs it on the first writer's own thread, at its second write
// into the photo, so that nothing depends on how threads are scheduled.
TEST(PhotoLock, ASecondWriterOfAPhotoBeingRewrittenInPlaceNeverInterleavesItsBytes) {
  enum class Second { sameName, nameInAnotherFolder, sweepOfTheFolder };
  struct Case {
    const char *name;
    Second second;
  };
  const Case cases[] = {
      {"another lane writing the same name", Second::sameName},
      {"another lane writing its hard link in another folder", Second::nameInAnotherFolder},
      {"a sweep of its folder", Second::sweepOfTheFolder},
  };
  const test::ShortLockWait short_wait(std::chrono::milliseconds{200});
  int row = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const test::LinkedPhoto made = test::linked_photo("one writer " + std::to_string(row++));
    const fs::path folder = made.folder, other_folder = made.other_folder, photo = made.photo, link = made.link;
    const ino_t inode = inode_at(photo);
    const std::string second_bytes = "second " + std::string(3 << 20, 's');
    auto writes = std::make_shared<std::atomic<int>>(0);
    auto second_answer = std::make_shared<int>(-1);
    test::set_system_call_hook([&, inode, writes, second_answer](SystemCall call, int fd, const char *) {
      if (call != SystemCall::pwrite || status_of_fd(fd).st_ino != inode || ++*writes != 2) return true;
      if (c.second == Second::sweepOfTheFolder) sweep_leftovers(folder.string(), ::time(nullptr) + 7200);
      if (c.second == Second::sameName) *second_answer = replace_file(photo.string(), contents(second_bytes));
      if (c.second == Second::nameInAnotherFolder) *second_answer = replace_file(link.string(), contents(second_bytes));
      return true;
    });
    const int first_answer = replace_file(photo.string(), contents(test::new_photo()));
    test::set_system_call_hook({});

    EXPECT_EQ(first_answer, 0);
    EXPECT_TRUE(test::read_file(photo) == test::new_photo()) << "the photo holds " << fs::file_size(photo) << " bytes";
    EXPECT_EQ(folder_entries(folder), std::set<std::string>{"IMG_0042.JPG"});
    if (c.second == Second::sweepOfTheFolder) continue;
    EXPECT_EQ(*second_answer, EBUSY);
    EXPECT_EQ(refusal_text(EBUSY), "another Vornel is still writing this file");
    EXPECT_EQ(folder_entries(other_folder), std::set<std::string>{"Best of 2026.jpg"});
  }
}

// Which of a test's writers runs on this thread: 0 for none.
thread_local int this_writer = 0;

// Two writers of one photo, the second coming while the first is held half
// way through its new bytes, which it goes on with only once the second has
// found the photo locked: the second must make its bytes from the first's,
// whichever way each writes and through whichever name.
TEST(PhotoLock, ASecondWriterReadsThePhotoOnlyOnceTheFirstHasLetItGo) {
  enum class Way { inPlaceThroughTwoNames, renameAfterInPlace, renameThroughOneName };
  struct Case {
    const char *name;
    Way way;
  };
  const Case cases[] = {
      {"two lanes rewriting it in place through names in two folders", Way::inPlaceThroughTwoNames},
      {"the first rewriting it in place, the second renaming a new file over it", Way::renameAfterInPlace},
      {"two programs renaming new files over one name", Way::renameThroughOneName},
  };
  int row = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const test::LinkedPhoto made = test::linked_photo("read once " + std::to_string(row++));
    const fs::path folder = made.folder, photo = made.photo, link = made.link;
    const bool in_place = c.way != Way::renameThroughOneName;
    if (!in_place) fs::remove(link);
    const ino_t inode = inode_at(photo);

    std::mutex lock;
    std::condition_variable turn;
    bool second_waits = false;
    int second_answer = -1;
    std::thread second;
    auto first_writes = std::make_shared<std::atomic<int>>(0);
    auto second_locks = std::make_shared<std::atomic<int>>(0);
    test::set_system_call_hook([&, inode, first_writes, second_locks](SystemCall call, int fd, const char *) {
      const bool of_photo = status_of_fd(fd).st_ino == inode;
      if (call == SystemCall::lock && this_writer == 2 && of_photo && ++*second_locks == 2) {
        // Its first try found the photo held: it waits.
        const std::lock_guard<std::mutex> hold(lock);
        second_waits = true;
        turn.notify_all();
      }
      // Half way: past the first chunk into the photo, or with its new file
      // whole but not yet in the photo's place.
      const SystemCall half_way = in_place ? SystemCall::pwrite : SystemCall::fsync;
      if (call != half_way || this_writer != 1 || of_photo != in_place || ++*first_writes != (in_place ? 2 : 1))
        return true;
      // Whoever removes the other name meanwhile leaves the photo with one.
      if (c.way == Way::renameAfterInPlace) fs::remove(link);
      second = std::thread([&] {
        this_writer = 2;
        second_answer = change_file(photo.string(), test::adding(" second"));
      });
      std::unique_lock<std::mutex> hold(lock);
      // Bounded only so that a second writer that reads without waiting
      // fails the test rather than hanging it.
      turn.wait_for(hold, std::chrono::seconds(30), [&] { return second_waits; });
      return true;
    });
    int first_answer = -1;
    std::thread([&] {
      this_writer = 1;
      first_answer = change_file((in_place ? link : photo).string(), test::adding(" first"));
    }).join();
    ASSERT_TRUE(second.joinable()) << "the first writer was never half way";
    second.join();
    test::set_system_call_hook({});

    EXPECT_EQ(first_answer, 0);
    EXPECT_EQ(second_answer, 0);
    EXPECT_TRUE(second_waits);
    EXPECT_TRUE(test::read_file(photo) == test::old_photo() + " first second")
        << "the photo holds " << fs::file_size(photo) << " bytes";
    if (c.way == Way::inPlaceThroughTwoNames) EXPECT_EQ(inode_at(link), inode_at(photo));
    EXPECT_EQ(folder_entries(folder), std::set<std::string>{"IMG_0042.JPG"});
  }
}

TEST(PhotoLock, AWriterWaitsForAnotherThatLetsThePhotoGo) {
  const fs::path folder = test::scratch_dir("waits");
  const fs::path photo = folder / "IMG_0042.JPG";
  write_text(photo, test::old_photo());
  fs::create_hard_link(photo, folder / "link.jpg");
  const ino_t inode = inode_at(photo);
  // Another program holds the photo, and lets it go after the writer's
  // second try.
  auto holder = std::make_shared<Descriptor>(::open(photo.c_str(), O_RDWR));
  ASSERT_TRUE(test::hold_lock(holder->fd, F_WRLCK));
  auto tries = std::make_shared<std::atomic<int>>(0);
  test::set_system_call_hook([inode, holder, tries](SystemCall call, int fd, const char *) {
    if (call == SystemCall::lock && fd != holder->fd && status_of_fd(fd).st_ino == inode && ++*tries == 3)
      ::close(holder->release());
    return true;
  });
  const int answer = replace_file(photo.string(), contents("marked"));
  test::set_system_call_hook({});
  EXPECT_EQ(answer, 0);
  EXPECT_GE(*tries, 3);
  EXPECT_EQ(test::read_file(folder / "link.jpg"), "marked");
}

// A sweep reads and writes a photo only under its lock, as a writer does:
// another program that holds it is left to finish, whatever the photo holds.
TEST(PhotoLock, TheSweepLeavesAPhotoAnotherHoldsAsItIsUntilItIsLetGo) {
  const fs::path folder = test::scratch_dir("held while swept");
  const fs::path photo = folder / "IMG_0042.JPG";
  write_text(photo, test::old_photo());
  fs::create_hard_link(photo, folder / "link.jpg");
  const ino_t inode = inode_at(photo);
  ASSERT_TRUE(test::killed_during(
      test::kill_at_positional_write([inode](const struct stat &status) { return status.st_ino == inode; }, 2),
      [&] { replace_file(photo.string(), contents(test::new_photo())); }));
  ASSERT_EQ(backups_in(folder).size(), 1u);
  const fs::path backup = folder / backups_in(folder).front();
  const std::string half_written = test::read_file(photo);
  const std::string backup_bytes = test::read_file(backup);
  Descriptor holder(::open(photo.c_str(), O_RDWR));
  ASSERT_TRUE(test::hold_lock(holder.fd, F_WRLCK));

  sweep_leftovers(folder.string(), ::time(nullptr) + 120);
  EXPECT_TRUE(test::read_file(photo) == half_written) << "the photo was written under another's lock";
  EXPECT_TRUE(test::read_file(backup) == backup_bytes);

  ::close(holder.release());
  sweep_leftovers(folder.string(), ::time(nullptr) + 120);
  EXPECT_TRUE(test::read_file(photo) == test::old_photo());
  EXPECT_EQ(folder_entries(folder), (std::set<std::string>{"IMG_0042.JPG", "link.jpg"}));
}

// Only a writer of ours is told as another Vornel: a lock that a user who
// may only read the photo can take, or another program's, is told as that
// program's, and a lock of the old kind (flock) no longer keeps a writer
// out, so a reader cannot pass for a writer.
TEST(PhotoLock, APhotoHeldByAnythingButAWriterOfOursIsToldAsAnotherProgramsAndALockingReaderBlocksNothing) {
  struct Case {
    const char *name;
    int open_as;
    std::function<bool(int)> hold;
    int answer;
  };
  const Case cases[] = {
      {"a writer of ours", O_RDWR, [](int fd) { return test::hold_lock(fd, F_WRLCK); }, EBUSY},
      {"a reader's lock", O_RDONLY, [](int fd) { return test::hold_lock(fd, F_RDLCK); }, ETXTBSY},
      {"a lock of a part of it", O_RDWR, [](int fd) { return test::hold_lock(fd, F_WRLCK, 100); }, ETXTBSY},
      {"a process's own lock", O_RDWR, [](int fd) { return test::hold_lock(fd, F_WRLCK, 0, F_SETLK); }, ETXTBSY},
      {"a reader's lock of the old kind", O_RDONLY, [](int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }, 0},
  };
  const test::ShortLockWait short_wait(std::chrono::milliseconds{100});
  int row = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = test::scratch_dir(("held by " + std::to_string(row++)).c_str());
    const fs::path photo = folder / "IMG_0042.JPG";
    write_text(photo, "the photo as it was");
    const Descriptor holder(::open(photo.c_str(), c.open_as));
    ASSERT_TRUE(c.hold(holder.fd));
    const int answer = replace_file(photo.string(), contents("marked"));
    EXPECT_EQ(answer, c.answer) << std::strerror(answer);
    EXPECT_EQ(test::read_file(photo), c.answer == 0 ? "marked" : "the photo as it was");
  }
  EXPECT_EQ(refusal_text(ETXTBSY), "another program is holding this file");
}

// What a file system that numbers a file anew under another name shows, and
// another user who renames the backup away as it goes: neither leaves a
// backup whose old bytes the user could put back over the new ones.
TEST(PhotoLock, NothingOfAUsedBackupIsLeftThatCouldBePutBack) {
  enum class AtRemoval { renumbered, renumberedWithAnotherName, renamedAwayAndReplaced };
  struct Case {
    const char *name;
    AtRemoval at_removal;
  };
  const Case cases[] = {
      {"the backup's name shows another inode number", AtRemoval::renumbered},
      {"the backup's name shows another inode number and a stale count of names", AtRemoval::renumberedWithAnotherName},
      {"another user renames the backup away and puts a file of theirs in its name", AtRemoval::renamedAwayAndReplaced},
  };
  int row = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = test::scratch_dir(("used backup " + std::to_string(row++)).c_str());
    const fs::path photo = folder / "IMG_0042.JPG";
    write_text(photo, test::old_photo());
    fs::create_hard_link(photo, folder / "link.jpg");
    const ino_t inode = inode_at(photo);
    auto backup = std::make_shared<fs::path>();
    auto flushes = std::make_shared<std::atomic<int>>(0);
    test::set_system_call_hook([&, inode, backup, flushes](SystemCall call, int fd, const char *path) {
      if (call == SystemCall::link && backup_name_matches(fs::path(path).filename().string())) *backup = path;
      // Once the new bytes are on their way to the disk, before the backup
      // goes: the photo's flush after that of the mark that it is rewritten.
      if (call != SystemCall::fsync || backup->empty() || status_of_fd(fd).st_ino != inode || ++*flushes != 2)
        return true;
      if (c.at_removal != AtRemoval::renamedAwayAndReplaced) {
        fs::copy_file(*backup, folder / "copy");
        fs::rename(folder / "copy", *backup);
      }
      if (c.at_removal == AtRemoval::renumberedWithAnotherName) fs::create_hard_link(*backup, folder / "another name");
      if (c.at_removal == AtRemoval::renamedAwayAndReplaced) {
        fs::rename(*backup, folder / "moved away");
        write_text(*backup, "theirs");
      }
      return true;
    });
    const int answer = replace_file(photo.string(), contents(test::new_photo()));
    test::set_system_call_hook({});
    ASSERT_EQ(answer, 0);
    EXPECT_TRUE(test::read_file(photo) == test::new_photo());
    if (c.at_removal == AtRemoval::renumbered) {
      EXPECT_EQ(folder_entries(folder), (std::set<std::string>{"IMG_0042.JPG", "link.jpg"}));
      continue;
    }
    if (c.at_removal == AtRemoval::renumberedWithAnotherName) {
      EXPECT_EQ(folder_entries(folder), (std::set<std::string>{"IMG_0042.JPG", "link.jpg", "another name"}));
      EXPECT_EQ(fs::file_size(folder / "another name"), 0u);
      continue;
    }
    EXPECT_EQ(fs::file_size(folder / "moved away"), 0u) << "the old bytes stay where they could be put back";
    EXPECT_EQ(test::read_file(*backup), "theirs");
  }
}

}  // namespace
}  // namespace vornel::files
