#include "base/file_likeness.h"

#include "access_list_fixture.h"
#include "support/test_paths.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <array>
#include <string>
#include <vector>
#include <filesystem>

namespace vornel::files {
namespace {

using namespace test_lists;

TEST(FileLikeness, ACopyThatCannotCarryEverythingGrantsNobodyMore) {
  struct Case {
    const char *name;
    mode_t old_mode;
    ModeCarried carried;
    mode_t mode;
  };
  const Case cases[] = {
      {"everything carried", 02664, {}, 02664},
      {"an access list's mask left without its list", 0664, {true, true, 04}, 0644},
      {"a list whose owning group had nothing", 0674, {true, true, 0}, 0604},
      // The old owner now is among the group or the others.
      {"another owner", 0664, {false, true, {}}, 0664},
      {"another owner, who had less than the rest", 0466, {false, true, {}}, 0444},
      {"another owner of a set-user program", 04755, {false, true, {}}, 0755},
      // The new group's members had the others' bits at most; the old
      // group's members now are others.
      {"another group", 0664, {true, false, {}}, 0644},
      {"another group, where the old one was shut out", 0604, {true, false, {}}, 0600},
      {"another group of a set-group folder", 02775, {true, false, {}}, 0755},
      {"neither owner nor group, a sticky bit", 01664, {false, false, {}}, 01644},
      {"neither, and the mask left behind", 0666, {false, false, 04}, 0644},
  };
  for (const Case &c : cases)
    EXPECT_EQ(mode_for_copy(c.old_mode, c.carried), c.mode)
        << c.name << ": " << std::oct << mode_for_copy(c.old_mode, c.carried) << " for " << c.old_mode;
}

// A new file in a folder with a default access list starts with a list of
// the folder's; the copy of a file that had none, or whose list it could not
// take, must not keep it: it would let in whoever the folder names.
TEST(FileLikeness, AnAccessListTakenFromTheFolderStaysOnlyWhereItIsTheOldFilesOwn) {
  constexpr const char *access_list_name = "system.posix_acl_access";
  struct Case {
    const char *name;
    std::vector<ExtendedAttribute> attributes;
  };
  const Case cases[] = {
      {"the old file had none", {}},
      {"the old file's could not be set", {{access_list_name, "not a list"}}},
  };
  const std::filesystem::path folder = test::scratch_dir("default access list");
  const std::string folder_default = access_list(
      {{0x01, 6, 0xffffffff}, {0x02, 6, 1234}, {0x04, 4, 0xffffffff}, {0x10, 6, 0xffffffff}, {0x20, 4, 0xffffffff}});
  if (::setxattr(folder.c_str(), "system.posix_acl_default", folder_default.data(), folder_default.size(), 0) != 0)
    GTEST_SKIP() << folder << " takes no default access list";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path copy = folder / c.name;
    const int file = ::open(copy.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(file, 0);
    ASSERT_GT(::fgetxattr(file, access_list_name, nullptr, 0), 0) << "the folder's list was not inherited";
    FileLikeness like;
    ASSERT_EQ(::fstat(file, &like.status), 0);
    like.attributes = c.attributes;

    take_likeness(file, like);

    EXPECT_LT(::fgetxattr(file, access_list_name, nullptr, 0), 0) << "the folder's list stayed";
    EXPECT_EQ(errno, ENODATA);
    ::close(file);
  }
}

}  // namespace
}  // namespace vornel::files
