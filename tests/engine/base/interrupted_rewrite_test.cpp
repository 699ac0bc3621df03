#include "base/file_replacement.h"

#include "rewrite_fixture.h"
#include "support/test_paths.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

namespace vornel::files {
namespace {

using test::backups_in;
using test::contents;
using test::folder_entries;
using test::inode_at;
using test::killed_during;
using test::status_of_fd;
using test::SystemCall;
using test::write_text;

namespace fs = std::filesystem;

// Bytes that tell their place and which write they are of.
std::string photo_of(off_t size, char fill, const std::string &head) {
  std::string bytes(static_cast<std::size_t>(size), fill);
  for (std::size_t at = 0; at + head.size() < bytes.size(); at += 100000) bytes.replace(at, head.size(), head);
  return bytes;
}

TEST(InterruptedRewrite, APutBackCutShortIsSettledWhateverTheSizes) {
  enum class Kill { beforeTruncation, duringCopy };
  struct Case {
    const char *name;
    off_t old_size;
    off_t new_size;
    Kill kill;
  };
  const Case cases[] = {
      {"a photo that grew, killed between the copy and the truncation", 1573864, 3500000, Kill::beforeTruncation},
      {"a photo that grew from a whole number of blocks", 1572864, 3500000, Kill::beforeTruncation},
      {"a photo that shrank, killed between the copy and the truncation", 3500000, 1573864, Kill::beforeTruncation},
      {"a photo that grew, killed during the copy", 1573864, 3500000, Kill::duringCopy},
      // Its record, one hash for each block of the new bytes, is longer than
      // a backup's first read.
      {"a photo that grew past 16 MB, killed between the copy and the truncation", 1573864, 17000000,
       Kill::beforeTruncation},
  };
  int row = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = test::scratch_dir(("put-back " + std::to_string(row++)).c_str());
    const fs::path photo = folder / "IMG_0042.JPG";
    const std::string old_bytes = photo_of(c.old_size, 'o', "old");
    const std::string new_bytes = photo_of(c.new_size, 'n', "new");
    write_text(photo, old_bytes);
    fs::create_hard_link(photo, folder / "link.jpg");  // rewritten in place
    const ino_t inode = inode_at(photo);
    // The rewrite's truncation fails, and its old bytes go back.
    auto truncations = std::make_shared<std::atomic<int>>(0);
    auto writes_back = std::make_shared<std::atomic<int>>(0);
    const test::SystemCallHook hook = [&, inode, truncations, writes_back](SystemCall call, int fd, const char *) {
      if ((call != SystemCall::ftruncate && call != SystemCall::pwrite) || status_of_fd(fd).st_ino != inode)
        return true;
      if (call == SystemCall::ftruncate && ++*truncations == 1) {
        errno = ENOSPC;
        return false;
      }
      if (call == SystemCall::ftruncate && c.kill == Kill::beforeTruncation) ::kill(::getpid(), SIGKILL);
      if (call == SystemCall::pwrite && *truncations == 1 && ++*writes_back == 2 && c.kill == Kill::duringCopy)
        ::kill(::getpid(), SIGKILL);
      return true;
    };
    ASSERT_TRUE(killed_during(hook, [&] { replace_file(photo.string(), contents(new_bytes)); }));
    ASSERT_EQ(backups_in(folder).size(), 1u);

    sweep_leftovers(folder.string(), ::time(nullptr) + 120);

    EXPECT_TRUE(test::read_file(photo) == old_bytes) << "the photo holds " << fs::file_size(photo) << " bytes";
    EXPECT_EQ(folder_entries(folder), (std::set<std::string>{"IMG_0042.JPG", "link.jpg"}));
  }
}

TEST(InterruptedRewrite, AKillAtAnyNamingStepLeavesNoSecondNameNorLeftover) {
  enum class Kill {
    beforeBackupsTemporaryNameGoes,
    beforeNewPhotosTemporaryNameGoes,
    atRenameOverPhoto,
    atBackupsLink
  };
  struct Case {
    const char *name;
    Kill kill;
    bool photo_exists;
    bool hard_linked;  // rewritten in place
  };
  const Case cases[] = {
      {"between naming a backup and removing its temporary name", Kill::beforeBackupsTemporaryNameGoes, true, true},
      {"between naming a new photo and removing its temporary name", Kill::beforeNewPhotosTemporaryNameGoes, false,
       false},
      {"at the rename over the photo", Kill::atRenameOverPhoto, true, false},
      {"at the link that names the backup", Kill::atBackupsLink, true, true},
  };
  int row = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = test::scratch_dir(("naming " + std::to_string(row++)).c_str());
    const fs::path photo = folder / "IMG_0042.JPG";
    std::set<std::string> names{"IMG_0042.JPG"};
    if (c.photo_exists) write_text(photo, test::old_photo());
    if (c.hard_linked) {
      fs::create_hard_link(photo, folder / "link.jpg");
      names.insert("link.jpg");
    }
    const Kill kill = c.kill;
    const test::SystemCallHook hook = [kill](SystemCall call, int, const char *path) {
      const std::string name = path != nullptr ? fs::path(path).filename().string() : "";
      const bool temporary = temporary_name_matches(name);
      const bool backup = backup_name_matches(name);
      if ((kill == Kill::beforeBackupsTemporaryNameGoes || kill == Kill::beforeNewPhotosTemporaryNameGoes) &&
          call == SystemCall::unlink && temporary)
        ::kill(::getpid(), SIGKILL);
      if (kill == Kill::atRenameOverPhoto && call == SystemCall::rename && name == "IMG_0042.JPG")
        ::kill(::getpid(), SIGKILL);
      if (kill == Kill::atBackupsLink && call == SystemCall::link && backup) ::kill(::getpid(), SIGKILL);
      return true;
    };
    ASSERT_TRUE(killed_during(hook, [&] {
      ::setenv("VORNEL_NAMED_TEMPORARIES", "1", 1);
      replace_file(photo.string(), contents(test::new_photo()));
    }));

    sweep_leftovers(folder.string(), ::time(nullptr) + 120);

    EXPECT_EQ(folder_entries(folder), names);
    const std::string held = test::read_file(photo);
    EXPECT_TRUE(held == test::old_photo() || held == test::new_photo()) << "the photo holds " << held.size();
    if (!c.photo_exists) EXPECT_EQ(fs::hard_link_count(photo), 1u);
    // And its next write goes the way its names call for.
    EXPECT_EQ(replace_file(photo.string(), contents("marked")), 0);
    EXPECT_EQ(test::read_file(photo), "marked");
    EXPECT_EQ(folder_entries(folder), names);
  }
}

// Whether another program swept `folder` to its end: a program of its own,
// for a child that ran this test again up to here would make the folder
// anew, with a backup of its own in place of the one this process holds.
bool swept_by_another_program(const fs::path &folder) {
  const std::string program = (test::bin_dir() / "vornel_sweep_folder").string();
  const std::string argument = folder.string();
  char *const arguments[] = {const_cast<char *>(program.c_str()), const_cast<char *>(argument.c_str()), nullptr};
  pid_t child = -1;
  if (::posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments, environ) != 0) return false;
  int status = 0;
  return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A photo made immutable (or append-only) while it is rewritten in place
// refuses its new bytes as it would have refused to be opened: the refusal
// is the file's, not its folder's, and the photo keeps its old bytes.
TEST(InterruptedRewrite, APhotoThatRefusesItsNewBytesMidwayIsTheFilesRefusal) {
  const fs::path folder = test::scratch_dir("refused midway");
  const fs::path photo = folder / "IMG_0042.JPG";
  write_text(photo, test::old_photo());
  fs::create_hard_link(photo, folder / "link.jpg");
  const ino_t inode = inode_at(photo);
  auto writes = std::make_shared<std::atomic<int>>(0);
  test::set_system_call_hook([inode, writes](SystemCall call, int fd, const char *) {
    // The old bytes go back: an immutable file refuses them too, but here
    // only the new ones after the first chunk are refused.
    if (call != SystemCall::pwrite || status_of_fd(fd).st_ino != inode || ++*writes != 2) return true;
    errno = EPERM;
    return false;
  });
  const int answer = replace_file(photo.string(), contents(test::new_photo()));
  test::set_system_call_hook({});

  EXPECT_EQ(answer, EACCES) << std::strerror(answer);
  EXPECT_EQ(refusal_text(answer), "Vornel isn’t allowed to write this file");
  EXPECT_TRUE(test::read_file(photo) == test::old_photo());
  EXPECT_TRUE(backups_in(folder).empty());
}

// The photo is read or written again through the name it was rewritten
// by, or, where its file system numbers each name apart (FUSE) from then
// on, through its other name, whose numbers are not the backup's. There,
// another photo beside it, which may be it by its numbers, is written while
// its old bytes still cannot go back: that one's bytes show it is another
// file, which its backup neither holds up nor goes into.
TEST(InterruptedRewrite, APhotoAFailedRewriteLeftMixedIsPutRightBeforeItIsReadOrWrittenAgain) {
  enum class Next {
    read,
    written,
    writtenOnAStillFullDisk,
    sweptByAnotherProgramFirst,
    anotherWrittenFirstOnAStillFullDisk
  };
  struct Case {
    const char *name;
    Next next;
    bool throughItsLinkNumberedApart = false;
  };
  const Case cases[] = {
      {"read again", Next::read},
      {"written again", Next::written},
      {"written again while the disk is still full", Next::writtenOnAStillFullDisk},
      {"its folder swept by another program first", Next::sweptByAnotherProgramFirst},
      {"read again through its other name, numbered apart", Next::read, true},
      {"written again through its other name, numbered apart", Next::written, true},
      {"written again through its other name, numbered apart, while the disk is still full",
       Next::writtenOnAStillFullDisk, true},
      {"another photo beside it written first while the disk is still full, numbered apart",
       Next::anotherWrittenFirstOnAStillFullDisk, true},
  };
  int row = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = test::scratch_dir(("mixed " + std::to_string(row++)).c_str());
    const fs::path photo = folder / "IMG_0042.JPG";
    const fs::path through = c.throughItsLinkNumberedApart ? folder / "link.jpg" : photo;
    write_text(photo, test::old_photo());
    fs::create_hard_link(photo, folder / "link.jpg");
    const ino_t inode = inode_at(photo);
    // The disk fills up after the first chunk of new bytes: neither the rest
    // of them nor the old ones go in.
    auto writes = std::make_shared<std::atomic<int>>(0);
    const test::SystemCallHook full_disk = [inode, writes](SystemCall call, int fd, const char *) {
      if (call != SystemCall::pwrite || status_of_fd(fd).st_ino != inode || ++*writes < 2) return true;
      errno = ENOSPC;
      return false;
    };
    test::set_system_call_hook(full_disk);
    const int failed = replace_file(photo.string(), contents(test::new_photo()));
    test::set_system_call_hook({});
    ASSERT_EQ(failed, ENOSPC);
    ASSERT_NE(test::read_file(photo), test::old_photo()) << "the disk was not full as the test needs";
    ASSERT_EQ(backups_in(folder).size(), 1u);
    if (c.throughItsLinkNumberedApart) test::number_names_apart(folder.string(), 1);

    if (c.next == Next::sweptByAnotherProgramFirst) {
      // This program still holds the backup: it is not another's to use.
      const fs::path backup = folder / backups_in(folder).front();
      const auto size = fs::file_size(backup);
      ASSERT_TRUE(swept_by_another_program(folder));
      EXPECT_EQ(backups_in(folder).size(), 1u);
      EXPECT_EQ(fs::file_size(backup), size);
    }
    if (c.next == Next::read || c.next == Next::sweptByAnotherProgramFirst) {
      // A change that reads the photo and leaves it as it is.
      std::string read;
      EXPECT_EQ(change_file(through.string(),
                            [&read](int file) {
                              read = test::read_descriptor(file);
                              return ContentChange{};
                            }),
                0);
      EXPECT_TRUE(read == test::old_photo()) << "the mark would be made from a damaged photo";
      EXPECT_TRUE(test::read_file(photo) == test::old_photo());
      EXPECT_EQ(backups_in(folder).size(), 0u);
      test::number_names_apart({}, 0);
      continue;
    }
    if (c.next == Next::writtenOnAStillFullDisk) {
      test::set_system_call_hook(full_disk);
      EXPECT_EQ(replace_file(through.string(), contents("marked")), ENOSPC);
      test::set_system_call_hook({});
      EXPECT_EQ(backups_in(folder).size(), 1u) << "the only copy of the old bytes went";
    }
    std::set<std::string> names{"IMG_0042.JPG", "link.jpg"};
    if (c.next == Next::anotherWrittenFirstOnAStillFullDisk) {
      const fs::path other = folder / "IMG_0043.JPG";
      write_text(other, test::old_photo());
      fs::create_hard_link(other, folder / "other link.jpg");
      names.insert({"IMG_0043.JPG", "other link.jpg"});
      test::set_system_call_hook(full_disk);
      EXPECT_EQ(replace_file(other.string(), contents("other")), 0);
      test::set_system_call_hook({});
      EXPECT_EQ(test::read_file(other), "other");
      EXPECT_EQ(backups_in(folder).size(), 1u) << "the only copy of the old bytes went";
    }
    EXPECT_EQ(replace_file(through.string(), contents("marked")), 0);
    EXPECT_EQ(test::read_file(photo), "marked");
    EXPECT_EQ(test::read_file(folder / "link.jpg"), "marked");
    EXPECT_EQ(folder_entries(folder), names);
    test::number_names_apart({}, 0);
  }
}

}  // namespace
}  // namespace vornel::files
