#include "base/file_replacement.h"

#include "rewrite_fixture.h"
#include "system_call_seam.h"
#include "writer_fixture.h"
#include "support/fresh_child.h"
#include "support/test_paths.h"

#include <linux/magic.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace vornel::files {
namespace {

using test::SystemCall;

namespace fs = std::filesystem;

// A file system of no kind known here, and without an id, as a network one.
constexpr long unknown_without_id = 0x6969;

// The file systems to come: each name of a file its own, and the file's
// locks holding nothing for another name; the photo made afresh for `name`,
// both of its names on such a file system until the test ends.
class NamesApart {
 public:
  NamesApart(const std::string &name, long type) : made_(test::linked_photo(name)) {
    const ino_t inode = test::inode_at(made_.photo);
    test::show_file_systems_as(type);
    test::set_system_call_hook([inode](SystemCall call, int fd, const char *) {
      if (call != SystemCall::lock || test::status_of_fd(fd).st_ino != inode) return true;
      errno = ENOLCK;
      return false;
    });
  }
  ~NamesApart() {
    test::set_system_call_hook({});
    test::show_file_systems_as(std::nullopt);
  }
  NamesApart(const NamesApart &) = delete;
  NamesApart &operator=(const NamesApart &) = delete;

  const test::LinkedPhoto &photo() const { return made_; }

 private:
  test::LinkedPhoto made_;
};

// Two changes of one photo through its two names on such a file system: the
// second, started while the first has read the photo, runs only once the
// first's bytes are in, and makes its own from them. The first gives the
// second a while to come in beside it, which only a second that does not
// wait can take.
TEST(FileSystemTurns, TwoChangesOfOneFileThroughTwoNamesRunOneAfterTheOther) {
  struct Case {
    const char *name;
    long type;
  };
  const Case cases[] = {
      {"a user-space file system", FUSE_SUPER_MAGIC},
      {"a file system of no kind known, without an id", unknown_without_id},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const NamesApart apart(c.name, c.type);
    std::mutex lock;
    std::condition_variable changed;
    bool first_changing = false;
    bool first_ended = false;
    bool second_changing = false;
    bool side_by_side = false;
    std::string second_read;
    int first_answer = -1;
    std::thread first([&] {
      first_answer = change_file(apart.photo().link.string(), [&](int file) {
        std::unique_lock<std::mutex> hold(lock);
        first_changing = true;
        changed.notify_all();
        side_by_side = changed.wait_for(hold, std::chrono::seconds(1), [&] { return second_changing; });
        hold.unlock();
        return test::adding(" first")(file);
      });
      const std::lock_guard<std::mutex> hold(lock);
      first_ended = true;
      changed.notify_all();
    });
    {
      std::unique_lock<std::mutex> hold(lock);
      changed.wait(hold, [&] { return first_changing || first_ended; });
    }
    const int second_answer = change_file(apart.photo().photo.string(), [&](int file) {
      second_read = test::read_descriptor(file);
      {
        const std::lock_guard<std::mutex> hold(lock);
        second_changing = true;
      }
      changed.notify_all();
      return test::adding(" second")(file);
    });
    first.join();

    EXPECT_EQ(first_answer, 0);
    EXPECT_EQ(second_answer, 0);
    EXPECT_FALSE(side_by_side) << "the second change read the photo while the first was changing it";
    EXPECT_TRUE(second_read == test::old_photo() + " first") << "the second read " << second_read.size() << " bytes";
    EXPECT_TRUE(test::read_file(apart.photo().link) == test::old_photo() + " first second")
        << "the photo holds " << fs::file_size(apart.photo().link) << " bytes";
    EXPECT_EQ(test::inode_at(apart.photo().link), test::inode_at(apart.photo().photo));
  }
}

// Two mounts of one folder, as a user-space view of it (bindfs, mergerfs)
// and the folder itself show it: one photo with one name in a plain folder,
// its numbers and locks the file's own, and another in a folder shown as
// such a view, numbering its names apart and locking nothing for the other.
// Two changes through the two names, the second started while the first is
// held at its first write into the photo, run one after the other, the
// second adding to what the first wrote, whichever name the first goes
// through: the program meets the view at the first change or at the second,
// while the first runs on the plain disk without a turn. The first gives the
// second a while to come in beside it, which only a second that does not
// wait can take. Each order runs in a program started afresh, which has met
// no such file system before.
TEST(FileSystemTurns, TwoMountsOfOneFolderChangeAFileOneAtATime) {
  struct Case {
    const char *name;
    bool view_first;
  };
  const Case cases[] = {{"the view first", true}, {"the plain folder first", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const test::LinkedPhoto made = test::linked_photo(c.name);
    const fs::path first_name = c.view_first ? made.link : made.photo;
    const fs::path second_name = c.view_first ? made.photo : made.link;
    enum Fault { first_failed = 1, second_failed = 2, side_by_side = 4, second_read_wrong = 8 };
    const int status = test::fresh_child_status([&] {
      const ino_t inode = test::inode_at(made.photo);
      test::number_names_apart(made.other_folder.string(), 1);
      std::mutex lock;
      std::condition_variable changed;
      bool first_writing = false;
      bool second_changing = false;
      bool held = false;
      bool first_ended = false;
      int faults = 0;
      test::set_system_call_hook([&](SystemCall call, int fd, const char *) {
        // The hook's own calls see the numbers the photo has in its plain folder.
        if (call != SystemCall::pwrite || test::status_of_fd(fd).st_ino != inode) return true;
        std::unique_lock<std::mutex> hold(lock);
        if (std::exchange(held, true)) return true;
        first_writing = true;
        changed.notify_all();
        if (changed.wait_for(hold, std::chrono::seconds(1), [&] { return second_changing; })) faults |= side_by_side;
        return true;
      });
      std::thread first([&] {
        const int answer = change_file(first_name.string(), test::adding(" first"));
        const std::lock_guard<std::mutex> hold(lock);
        if (answer != 0) faults |= first_failed;
        first_ended = true;
        changed.notify_all();
      });
      {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return first_writing || first_ended; });
      }
      const int second = change_file(second_name.string(), [&](int file) {
        const bool read_first = test::read_descriptor(file) == test::old_photo() + " first";
        const std::lock_guard<std::mutex> hold(lock);
        if (!read_first) faults |= second_read_wrong;
        second_changing = true;
        changed.notify_all();
        return test::adding(" second")(file);
      });
      first.join();
      if (second != 0) faults |= second_failed;
      ::_exit(faults);
    });
    ASSERT_TRUE(status != -1 && WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the first change failed; 2: the second failed; 4: the second read the "
                                         "photo while the first was writing it; 8: the second read other bytes than "
                                         "the first wrote (the faults added up)";
    EXPECT_TRUE(test::read_file(made.photo) == test::old_photo() + " first second")
        << "the photo holds " << fs::file_size(made.photo) << " bytes";
    EXPECT_TRUE(test::backups_in(made.folder).empty() && test::backups_in(made.other_folder).empty());
  }
}

// Quitting without waiting ends a change waiting for its turn behind one
// that does not end (a disk that stopped answering): it answers ECANCELED at
// once, the file untouched. The process is given up for good, so the test
// runs in a child of its own.
TEST(FileSystemTurns, GivingTheWritesUpEndsAChangeWaitingForItsTurn) {
  const NamesApart apart("waiting at the quit", FUSE_SUPER_MAGIC);
  const int status = test::fresh_child_status([&apart] {
    std::promise<void> holding;
    std::promise<int> second_answered;
    std::shared_future<int> answered = second_answered.get_future().share();
    std::thread first([&] {
      change_file(apart.photo().link.string(), [&](int file) {
        holding.set_value();
        // Bounded only so that a waiter the quit does not end fails the test
        // rather than hanging it.
        answered.wait_for(std::chrono::seconds(30));
        return test::adding(" first")(file);
      });
    });
    holding.get_future().wait();
    std::thread second(
        [&] { second_answered.set_value(change_file(apart.photo().photo.string(), test::adding(" second"))); });
    // Given a while to come to its turn; the quit ends it either way, before
    // it looks for its turn or while it waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    abandon_replacements();
    const bool ended_while_held = answered.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    second.join();
    first.join();
    ::_exit(!ended_while_held ? 1 : answered.get() != ECANCELED ? 2 : 0);
  });
  ASSERT_TRUE(status != -1 && WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the waiting change outlived the quit; 2: it did not answer ECANCELED";
  EXPECT_TRUE(test::read_file(apart.photo().photo) == test::old_photo());
}

}  // namespace
}  // namespace vornel::files
