#include "base/file_replacement.h"

#include "support/test_paths.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <vector>
#include <string>

namespace vornel::files {
namespace {

namespace fs = std::filesystem;

// Everything `ls -a` shows but "." and "..".
std::set<std::string> folder_entries(const fs::path &folder) {
  std::set<std::string> names;
  for (const auto &entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

void write_text(const fs::path &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }

TEST(FileReplacement, AWriterKilledHalfWayLeavesTheOldFileAndNothingElse) {
  struct Case {
    const char *name;
    bool targetExists;
  };
  for (const Case &c : {Case{"replacing", true}, Case{"creating", false}}) {
    SCOPED_TRACE(c.name);
    const fs::path folder = test::scratch_dir(c.name);
    const fs::path photo = folder / "IMG_0042.JPG";
    if (c.targetExists) write_text(photo, "the photo as it was");

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Half of a large photo is written when the process is killed.
      replace_file(photo.string(), [](int file) {
        const std::string half(1 << 20, 'n');
        write_all(file, half.data(), half.size());
        ::kill(::getpid(), SIGKILL);
        return true;
      });
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer was not killed mid-write";

    if (c.targetExists) {
      EXPECT_EQ(folder_entries(folder), std::set<std::string>{"IMG_0042.JPG"});
      EXPECT_EQ(test::read_file(photo), "the photo as it was");
    } else {
      EXPECT_TRUE(folder_entries(folder).empty());
    }
  }
}

TEST(FileReplacement, TheNextWriteRemovesOnlyOurAbandonedLeftovers) {
  enum class Kind { file, lockedFile, folder, link };
  struct Case {
    const char *name;
    Kind kind;
    int ageSeconds;
    bool removed;
  };
  const Case cases[] = {
      {".vornel-0123456789abcdef.tmp", Kind::file, 7200, true},         // a killed writer's
      {".vornel-k3j2h4g5f6d7s8a9.tmp", Kind::file, 120, true},          // killed two minutes ago
      {".vornel-abcdefghijklmnop.tmp", Kind::lockedFile, 7200, false},  // a live writer's
      {".vornel-qrstuvwxyz012345.tmp", Kind::file, 0, false},           // perhaps not locked yet
      {".vornel-0123456789ABCDEF.tmp", Kind::file, 7200, false},
      {".vornel-0123456789abcde.tmp", Kind::file, 7200, false},
      {".vornel-0123456789abcdef.tmp~", Kind::file, 7200, false},
      {"vornel-0123456789abcdef.tmp", Kind::file, 7200, false},
      {".IMG_0042.JPG.tmp", Kind::file, 7200, false},
      {".IMG_0042.JPG.1x2y3z.tmp", Kind::file, 7200, false},
      {".vornel-meta-3F2504E0-4F89-11D3-9A0C-0305E82C3301.jpg", Kind::file, 7200, false},
      {".vornel-aaaaaaaaaaaaaaaa.tmp", Kind::folder, 7200, false},
      {".vornel-bbbbbbbbbbbbbbbb.tmp", Kind::link, 7200, false},
  };
  const fs::path folder = test::scratch_dir("leftovers");
  write_text(folder / "IMG_0042.JPG", "the photo");
  std::vector<int> locks;
  for (const Case &c : cases) {
    const fs::path path = folder / c.name;
    if (c.kind == Kind::folder) fs::create_directory(path);
    if (c.kind == Kind::link) fs::create_symlink("IMG_0042.JPG", path);
    if (c.kind == Kind::file || c.kind == Kind::lockedFile) write_text(path, "half a photo");
    if (c.kind == Kind::lockedFile) {
      locks.push_back(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
      ASSERT_EQ(::flock(locks.back(), LOCK_EX), 0);
    }
    const struct timespec when[2] = {{::time(nullptr) - c.ageSeconds, 0}, {::time(nullptr) - c.ageSeconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), when, AT_SYMLINK_NOFOLLOW), 0);
  }

  ASSERT_EQ(replace_file((folder / "IMG_0042.JPG").string(),
                         [](int file) { return write_all(file, "the marked photo", 16); }),
            0);

  const std::set<std::string> left = folder_entries(folder);
  for (const Case &c : cases) EXPECT_EQ(left.count(c.name) == 0, c.removed) << c.name;
  EXPECT_EQ(left.count("IMG_0042.JPG"), 1u);
  EXPECT_EQ(left.size(), 1 + std::size(cases) - 2) << "nothing else appears";
  EXPECT_EQ(test::read_file(folder / "IMG_0042.JPG"), "the marked photo");
  for (const int lock : locks) ::close(lock);
}

}  // namespace
}  // namespace vornel::files
