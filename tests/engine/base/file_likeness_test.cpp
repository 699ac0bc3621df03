#include "base/file_likeness.h"

#include <gtest/gtest.h>

namespace vornel::files {
namespace {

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

}  // namespace
}  // namespace vornel::files
