/*
 * Checks the order in which locate_decoder looks for the decoder: a configured path first, then
 * the environment value, then a search upwards from the running executable's folder. The fixture
 * supplies a scratch tree and inputs naming just the executable, and tests add files or fill in
 * more fields before they call.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/rawd_locate.h"
#include "support/test_paths.h"

namespace vornel {
namespace {

namespace fs = std::filesystem;

void touch(const fs::path &path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "#!/bin/sh\n";
}

// app/a/b/c/exe, with a decoder placed at the given folder.
class Locate : public ::testing::Test {
 protected:
  fs::path root = test::scratch_dir("locate");
  fs::path executable = root / "a" / "b" / "c" / "exe";
  // The configured path and the variable stay unset here, so the folder search decides the result.
  rawd::LocateInputs inputs() {
    rawd::LocateInputs in;
    in.executable = executable;
    return in;
  }
};

// With the executable in root/a/b/c, root/a is two levels up and still searched, while root is
// three up and must be missed.
TEST_F(Locate, SearchesTheExecutablesFolderAndTwoLevelsAbove) {
  struct Case {
    fs::path folder;
    bool found;
  };
  const Case cases[] = {
      {root / "a" / "b" / "c", true},
      {root / "a" / "b", true},
      {root / "a", true},
      {root, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.folder);
    // Starts from an empty tree, since a decoder left by an earlier case would be found in a later
    // one.
    fs::remove_all(root);
    touch(executable);
    touch(c.folder / "vornel-rawd");
    auto located = rawd::locate_decoder(inputs());
    if (c.found) {
      ASSERT_TRUE(located.has_value()) << located.error().text;
      EXPECT_EQ(located.value(), c.folder / "vornel-rawd");
    } else {
      ASSERT_FALSE(located.has_value());
      EXPECT_EQ(located.error().kind, rawd::RawdError::Kind::Start);
      EXPECT_EQ(located.error().text, "vornel-rawd was not found beside " + executable.string() +
                                          ". The RAW decoder ships as a separate executable inside the app bundle; a "
                                          "build or packaging step has dropped it.");
    }
  }
}

TEST_F(Locate, TheConfiguredPathWinsAndTheVariableIsNotSecondGuessed) {
  touch(executable);
  // A decoder the search would find, so the failures below prove that a bad variable does not fall
  // back to it.
  touch(executable.parent_path() / "vornel-rawd");
  auto in = inputs();
  in.configured = "/configured/rawd";
  in.environment = "";
  EXPECT_EQ(rawd::locate_decoder(in).value(), "/configured/rawd");

  for (const std::string &value : {std::string(), root.string()}) {
    in = inputs();
    in.environment = value;
    auto located = rawd::locate_decoder(in);
    ASSERT_FALSE(located.has_value());
    EXPECT_EQ(located.error().text, "VORNEL_RAWD points at " + value + ", which is not a file");
  }
  in = inputs();
  in.environment = executable.string();
  EXPECT_EQ(rawd::locate_decoder(in).value(), executable);
}

TEST_F(Locate, AnUnknownExecutableIsReported) {
  rawd::LocateInputs in;
  in.executable_error = "No such file or directory";
  auto located = rawd::locate_decoder(in);
  ASSERT_FALSE(located.has_value());
  EXPECT_EQ(located.error().text, "cannot locate the running executable: No such file or directory");
}

}  // namespace
}  // namespace vornel
