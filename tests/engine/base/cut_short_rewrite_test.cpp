#include "base/file_replacement.h"

#include "rewrite_fixture.h"
#include "support/test_paths.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

namespace vornel::files {
namespace {

using test::backups_in;
using test::contents;
using test::folder_entries;
using test::inode_at;
using test::write_text;

namespace fs = std::filesystem;

constexpr const char *mark_attribute = "user.vornel.rewrite";

bool marked(const fs::path &path) { return ::getxattr(path.c_str(), mark_attribute, nullptr, 0) >= 0; }

// A photo whose rewrite in place through `name` was killed after its first
// chunk of new bytes: old bytes after new ones, and its backup beside `name`.
void kill_rewrite_through(const fs::path &name) {
  const ino_t inode = inode_at(name);
  const auto chosen = [inode](const struct stat &status) { return status.st_ino == inode; };
  ASSERT_TRUE(test::killed_during(test::kill_at_positional_write(chosen, 2),
                                  [&] { replace_file(name.string(), contents(test::new_photo())); }));
  ASSERT_EQ(backups_in(name.parent_path()).size(), 1u);
  ASSERT_TRUE(marked(name));
}

// A rewrite in place cut short leaves its photo half written, its backup in
// the folder of the name it wrote through. The next writer of the photo,
// through whichever name, must put the old bytes back before it reads them,
// or, where it cannot, leave the photo alone: a mark made on half-written
// bytes would keep them for good.
TEST(CutShortRewrite, TheNextWriterThroughAnyNamePutsTheOldBytesBackOrLeavesThePhotoAlone) {
  enum class Next { otherName, sameNameOnceItsFolderWasSwept };
  enum class Backup { asLeft, anotherUsers, photoChangedSince, putAwayByTheUser };
  struct Case {
    const char *name;
    Next next;
    Backup backup;
  };
  const Case cases[] = {
      {"written through its name in another folder", Next::otherName, Backup::asLeft},
      {"written through its own name once its folder was swept", Next::sameNameOnceItsFolderWasSwept, Backup::asLeft},
      {"its backup another user's", Next::otherName, Backup::anotherUsers},
      {"its photo changed by another program since", Next::otherName, Backup::photoChangedSince},
      {"its backup put away by the user", Next::otherName, Backup::putAwayByTheUser},
  };
  int row = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.backup == Backup::anotherUsers && ::geteuid() != 0) continue;
    const test::LinkedPhoto made = test::linked_photo("cut short " + std::to_string(row++));
    const fs::path folder = made.folder, other_folder = made.other_folder, photo = made.photo, link = made.link;
    // This program has looked through the folder already: it is not due again.
    if (c.next == Next::sameNameOnceItsFolderWasSwept)
      ASSERT_EQ(replace_file((folder / "notes.txt").string(), contents("notes")), 0);
    kill_rewrite_through(photo);
    const fs::path backup = folder / backups_in(folder).front();
    if (c.backup == Backup::anotherUsers)
      ASSERT_EQ(::chown(backup.c_str(), test::other_user, test::other_users_group), 0);
    if (c.backup == Backup::photoChangedSince) {
      std::string changed = test::read_file(photo);
      changed[10] = '!';
      write_text(photo, changed);
    }
    if (c.backup == Backup::putAwayByTheUser) fs::remove(backup);
    const std::string photo_before = test::read_file(photo);
    const std::string backup_before = fs::exists(backup) ? test::read_file(backup) : "";

    const int answer = change_file((c.next == Next::otherName ? link : photo).string(), test::adding(" marked"));

    if (c.backup == Backup::anotherUsers || c.backup == Backup::photoChangedSince) {
      EXPECT_EQ(answer, EUCLEAN);
      EXPECT_EQ(refusal_text(EUCLEAN), "a rewrite of this file was cut short, and Vornel can’t put it right");
      EXPECT_TRUE(test::read_file(photo) == photo_before) << "the half-written photo was written over";
      EXPECT_TRUE(test::read_file(backup) == backup_before) << "the only copy of the old bytes changed";
      EXPECT_TRUE(marked(photo));
      continue;
    }
    EXPECT_EQ(answer, 0);
    // Put away, the backup leaves the photo as the user found it.
    const std::string read = c.backup == Backup::putAwayByTheUser ? photo_before : test::old_photo();
    EXPECT_TRUE(test::read_file(photo) == read + " marked") << "the photo holds " << fs::file_size(photo) << " bytes";
    EXPECT_FALSE(marked(photo));
    EXPECT_TRUE(backups_in(folder).empty());
    EXPECT_EQ(folder_entries(other_folder), std::set<std::string>{"Best of 2026.jpg"});
  }
}

// Anyone who may write a photo may put anything in the mark; nothing but
// a backup of the user's own beside it is ever looked at, and a copy of a
// photo never says it is half written.
TEST(CutShortRewrite, AMarkNamingNoBackupIsTakenOffAndNoCopyTakesTheMark) {
  const fs::path folder = test::scratch_dir("marks naming nothing");
  const fs::path photo = folder / "IMG_0042.JPG";
  const std::string values[] = {"/etc/passwd", "relative/.vornel-0123456789abcdef.backup", "",
                                (folder / ".vornel-0123456789abcdef.backup").string()};
  for (const std::string &value : values) {
    SCOPED_TRACE(value);
    write_text(photo, test::old_photo());
    ASSERT_EQ(::setxattr(photo.c_str(), mark_attribute, value.data(), value.size(), 0), 0);
    ASSERT_EQ(copy_file(photo.string(), (folder / "copy.jpg").string()), 0);
    EXPECT_FALSE(marked(folder / "copy.jpg"));
    fs::remove(folder / "copy.jpg");

    EXPECT_EQ(change_file(photo.string(), test::adding(" marked")), 0);
    EXPECT_TRUE(test::read_file(photo) == test::old_photo() + " marked");
    EXPECT_FALSE(marked(photo));
  }
}

}  // namespace
}  // namespace vornel::files
