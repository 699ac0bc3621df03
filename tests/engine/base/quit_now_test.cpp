#include "base/file_replacement.h"
#include "base/backup_file.h"

#include "support/fresh_child.h"
#include "support/test_paths.h"
#include "system_call_seam.h"
#include "writer_fixture.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <semaphore>
#include <string>
#include <thread>

namespace vornel::files {
namespace {

using test::folder_entries;
using test::SystemCall;
using test::write_text;

namespace fs = std::filesystem;

// Quitting without waiting while one photo's write never returns (a hung
// network folder): photos of another folder are still written, and the
// program's last steps (abandon_replacements, then the end) make no call on
// any file and end at once. The stuck photo is old or new once its folder
// is next swept.
TEST(QuitNow, EndsWhileAWriteCallIntoAPhotoNeverReturnsAndLeavesEveryPhotoOldOrNew) {
  struct Case {
    const char *name;
    bool inPlace;  // stuck writing into the photo itself; else into a named temporary
  };
  const std::string old_bytes = "old " + std::string(3 << 20, 'o');
  const std::string new_bytes = "new " + std::string(3 << 20, 'n');
  for (const Case &c : {Case{"rewritten in place", true}, Case{"a new file under a temporary name", false}}) {
    SCOPED_TRACE(c.name);
    const fs::path stuck = test::scratch_dir((std::string("stuck ") + c.name).c_str());
    const fs::path other = test::scratch_dir((std::string("other ") + c.name).c_str());
    const fs::path photo = stuck / "IMG_0042.JPG";
    write_text(photo, old_bytes);
    if (c.inPlace) fs::create_hard_link(photo, stuck / "link.jpg");
    write_text(other / "own.jpg", "own");
    write_text(other / "shared.jpg", "shared");
    fs::create_hard_link(other / "shared.jpg", other / "shared link.jpg");
    struct stat photo_status {};
    ASSERT_EQ(::stat(photo.c_str(), &photo_status), 0);

    const int status = test::fresh_child_status([&] {
      // What ends the child when a stage never ends: a writer that stalls
      // the others, or last steps that wait for a write.
      static std::atomic<int> late{4};
      ::signal(SIGALRM, [](int) { ::_exit(late.load()); });
      ::alarm(10);
      if (!c.inPlace) ::setenv("VORNEL_NAMED_TEMPORARIES", "1", 1);
      static std::binary_semaphore stuck_now{0};
      static std::atomic<std::thread::id> ending_thread;
      static std::atomic<int> calls_while_ending{0};
      static std::atomic<int> photo_writes{0};
      const ino_t inode = photo_status.st_ino;
      test::set_system_call_hook([inode](SystemCall call, int fd, const char *) {
        if (std::this_thread::get_id() == ending_thread.load()) ++calls_while_ending;
        struct stat status {};
        if (call == SystemCall::pwrite && ::fstat(fd, &status) == 0 && status.st_ino == inode && ++photo_writes == 2) {
          stuck_now.release();
          for (;;) ::pause();  // a write that never returns
        }
        return true;
      });
      std::thread writer([&] {
        replace_file(photo.string(), [&](int file) {
          const bool half = write_all(file, new_bytes.data(), new_bytes.size() / 2);
          if (!c.inPlace) {
            stuck_now.release();
            for (;;) ::pause();
          }
          return half && write_all(file, new_bytes.data() + new_bytes.size() / 2, new_bytes.size() / 2);
        });
      });
      writer.detach();
      stuck_now.acquire();
      for (const char *name : {"own.jpg", "shared.jpg"})
        if (replace_file((other / name).string(), [](int file) { return write_all(file, "marked", 6); }) != 0)
          ::_exit(2);
      late = 5;
      ::alarm(10);
      // The program's last steps after Quit Now.
      const auto quit = std::chrono::steady_clock::now();
      ending_thread = std::this_thread::get_id();
      abandon_replacements();
      const int calls = calls_while_ending;
      const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - quit);
      std::cout << c.name << ": the program ended " << took.count() << " ms after Quit Now" << std::endl;
      ::_exit(calls == 0 ? 0 : 3);
    });
    const int ended = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const bool written = ended != -1 && ended != 2 && ended != 4;

    EXPECT_TRUE(written) << "the other folder's photos were not written while one write was stuck";
    EXPECT_EQ(ended, 0) << "-1: the program died; 2: another folder's photo was not written; 3: the ending thread "
                           "made a call on a file; 4: the other folder's photos were not written in time; 5: the "
                           "program did not end";
    EXPECT_EQ(test::read_file(other / "own.jpg"), written ? "marked" : "own");
    EXPECT_EQ(test::read_file(other / "shared link.jpg"), written ? "marked" : "shared");

    // What the next write into the folder finds.
    sweep_leftovers(stuck.string(), ::time(nullptr) + 120);
    const std::string left = test::read_file(photo);
    EXPECT_TRUE(left == old_bytes || left == new_bytes) << "a photo of " << left.size() << " bytes";
    if (c.inPlace) EXPECT_TRUE(test::read_file(stuck / "link.jpg") == left);
    EXPECT_EQ(folder_entries(stuck).size(), c.inPlace ? 2u : 1u) << "a leftover stayed";
  }
}

}  // namespace
}  // namespace vornel::files
