/*
 * Runs write_export_file against real files in scratch folders and checks both its answer and what
 * is left on disk, including stray temporary files. Success answers the number of bytes written;
 * failure answers an error whose exact text is compared. The third argument lists the source files
 * of open photos, which must be refused as targets however their path is spelled.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ffi/export_file.h"
#include "support/test_paths.h"

namespace vornel::ffi {
namespace {

namespace fs = std::filesystem;

// No byte is zero, so the expected contents can be written as a C string literal, which would end
// at a NUL.
const std::vector<std::uint8_t> payload{1, 2, 3, 4, 5};

// Bare names, in the unspecified order of directory_iterator: whole lists are compared only where
// one entry is expected.
std::vector<fs::path> entries(const fs::path &dir) {
  std::vector<fs::path> all;
  for (const auto &entry : fs::directory_iterator(dir)) all.push_back(entry.path().filename());
  return all;
}

TEST(ExportFile, ReplacesTheTargetKeepingItsPermissions) {
  const auto dir = test::scratch_dir("export_file_replace");
  const auto target = dir / "out.jpg";
  // The 28 old characters outnumber the 5 new bytes, so an overwrite without truncation would
  // leave a visible tail. The temporary stream closes at the end of the statement, before the
  // export starts.
  std::ofstream(target) << "old contents that are longer";
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  auto written = write_export_file(target.string(), payload, {});
  ASSERT_TRUE(written) << written.error().message;
  EXPECT_EQ(*written, 5u);
  EXPECT_EQ(test::read_file(target), std::string("\1\2\3\4\5"));
  EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(entries(dir), std::vector<fs::path>{"out.jpg"});  // no temporary left behind
}

TEST(ExportFile, AMissingFolderFailsAndCreatesNothing) {
  const auto dir = test::scratch_dir("export_file_missing");
  auto written = write_export_file((dir / "nope" / "out.jpg").string(), payload, {});
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().message, "No such file or directory (os error 2)");
  EXPECT_TRUE(entries(dir).empty());
}

TEST(ExportFile, WritesThroughALinkBesideItsTarget) {
  const auto dir = test::scratch_dir("export_file_link");
  fs::create_directory(dir / "real");
  std::ofstream(dir / "real" / "file.png") << "x";
  // A relative link target is resolved from the link's own folder, not from the working directory.
  fs::create_symlink("real/file.png", dir / "link.png");
  ASSERT_TRUE(write_export_file((dir / "link.png").string(), payload, {}));
  EXPECT_TRUE(fs::is_symlink(dir / "link.png"));
  EXPECT_EQ(test::read_file(dir / "real" / "file.png"), std::string("\1\2\3\4\5"));
}

TEST(ExportFile, RefusesTheSourceFileOfAnOpenPhoto) {
  const auto dir = test::scratch_dir("export_file_source");
  const auto photo = dir / "photo.jpg";
  std::ofstream(photo) << "the photo";
  fs::create_symlink("photo.jpg", dir / "alias.jpg");
  // The plain path, a link and a path with a dot component all reach one file, so comparing path
  // texts would miss two of them. The match is second in the source list, so checking the first
  // entry alone would fail too.
  for (const auto &target : {photo, dir / "alias.jpg", dir / "." / "photo.jpg"}) {
    auto written = write_export_file(target.string(), payload, {"/elsewhere/x.jpg", photo.string()});
    ASSERT_FALSE(written) << target;
    EXPECT_EQ(written.error().message, "export target is the source file of an open photo");
  }
  EXPECT_EQ(test::read_file(photo), "the photo");
}

TEST(ExportFile, AFolderInThePathsPlaceIsLeftAlone) {
  const auto dir = test::scratch_dir("export_file_folder");
  fs::create_directory(dir / "out.tif");
  auto written = write_export_file((dir / "out.tif").string(), payload, {});
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().message, "Is a directory (os error 21)");
  EXPECT_EQ(entries(dir), std::vector<fs::path>{"out.tif"});
}

TEST(ExportFile, APipeOrDeviceInThePathsPlaceIsLeftAlone) {
  const auto dir = test::scratch_dir("export_file_fifo");
  const auto fifo = dir / "out.jpg";
  // Opening a pipe for writing normally blocks until a reader appears, so an export that did so
  // before checking the file's kind would hang here.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink("out.jpg", dir / "link.jpg");
  for (const auto &target : {fifo, dir / "link.jpg"}) {
    auto written = write_export_file(target.string(), payload, {});
    ASSERT_FALSE(written) << target;
    EXPECT_EQ(written.error().message, "export target is not a regular file");
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(entries(dir).size(), 2u);
}

TEST(ExportFile, ANameAtTheFoldersLimitIsWritten) {
  const auto dir = test::scratch_dir("export_file_long_name");
  // 255 bytes is the usual limit for one name. At 241, a temporary name made by adding more than
  // 14 characters would already pass it.
  for (const std::size_t length : {241u, 255u}) {
    const std::string name = std::string(length - 4, 'n') + ".jpg";
    auto written = write_export_file((dir / name).string(), payload, {});
    ASSERT_TRUE(written) << length << ": " << written.error().message;
    EXPECT_EQ(test::read_file(dir / name), std::string("\1\2\3\4\5"));
  }
  EXPECT_EQ(entries(dir).size(), 2u);  // no temporary left behind
}

}  // namespace
}  // namespace vornel::ffi
