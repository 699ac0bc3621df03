#include "base/file_replacement.h"
#include "base/backup_key.h"
#include "base/backup_record.h"

#include "rewrite_fixture.h"
#include "support/test_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>

namespace vornel::files {
namespace {

using test::backups_in;
using test::contents;
using test::folder_entries;
using test::inode_at;
using test::looked_at;
using test::mark_attribute;
using test::marked;
using test::write_text;

namespace fs = std::filesystem;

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

// A mark as our writer makes it, of a rewrite from `old_bytes` to the new
// photo whose backup is `backup`.
std::string planted_mark(const std::string &backup, const std::string &old_bytes) {
  const auto line = [](const char *label, const std::string &bytes) {
    const std::optional<BytesHash> hash = [&bytes] {
      const fs::path scratch = test::scratch_dir("planted mark bytes") / "bytes";
      write_text(scratch, bytes);
      const Descriptor file(::open(scratch.c_str(), O_RDONLY));
      return bytes_hash(file.fd, 0);
    }();
    return std::string(label) + std::to_string(bytes.size()) + " " + hex_text(hash->data(), hash->size()) + "\n";
  };
  return "Vornel rewrite 1\n" + line("old: ", old_bytes) + line("new: ", test::new_photo()) + "backup: " + backup;
}

// A rewrite in place cut short leaves its photo half written, its backup in
// the folder of the name it wrote through. The next writer of the photo,
// through whichever name, must put the old bytes back before it reads them,
// or, where it cannot, write it only where it holds its old or new bytes
// whole: a mark made on half-written bytes would keep them for good. A
// photo refused so is the user's to look at; once they have, taking its
// mark off lets it be written again. The look answers as the write then does:
// a photo whose backup can be used is not shown as refused.
TEST(CutShortRewrite, TheNextWriterThroughAnyNamePutsTheOldBytesBackOrWritesOnlyAWholePhoto) {
  enum class Next { otherName, sameNameOnceItsFolderWasSwept };
  // Where the folder is renamed: through the photo's name in it, which this
  // program has swept already under that name.
  enum class Backup { asLeft, anotherUsers, photoChangedSince, putAwayByTheUser, folderRenamed };
  struct Case {
    const char *name;
    Next next;
    Backup backup;
    int answer;
  };
  const Case cases[] = {
      {"written through its name in another folder", Next::otherName, Backup::asLeft, 0},
      {"written through its own name once its folder was swept", Next::sameNameOnceItsFolderWasSwept, Backup::asLeft,
       0},
      {"its backup another user's", Next::otherName, Backup::anotherUsers, EOWNERDEAD},
      {"its photo changed by another program since", Next::otherName, Backup::photoChangedSince, EUCLEAN},
      {"its backup put away by the user", Next::otherName, Backup::putAwayByTheUser, EUCLEAN},
      {"its backup's folder renamed", Next::otherName, Backup::folderRenamed, EUCLEAN},
      {"its folder renamed, written through its name there", Next::sameNameOnceItsFolderWasSwept, Backup::folderRenamed,
       0},
  };
  int row = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.backup == Backup::anotherUsers && ::geteuid() != 0) continue;
    const test::LinkedPhoto made = test::linked_photo("cut short " + std::to_string(row++));
    const fs::path other_folder = made.other_folder, link = made.link;
    fs::path folder = made.folder, photo = made.photo;
    const fs::path renamed = folder.string() + " renamed";
    // This program has looked through the folder already: it is not due again.
    if (c.next == Next::sameNameOnceItsFolderWasSwept) {
      const fs::path swept = c.backup == Backup::folderRenamed ? renamed : folder;
      fs::create_directories(swept);
      ASSERT_EQ(replace_file((swept / "notes.txt").string(), contents("notes")), 0);
      if (swept == renamed) fs::remove_all(renamed);
    }
    kill_rewrite_through(photo);
    fs::path backup = folder / backups_in(folder).front();
    // Theirs, and the photo theirs to write through their group.
    if (c.backup == Backup::anotherUsers) {
      ASSERT_EQ(::chown(backup.c_str(), test::other_user, test::other_users_group), 0);
      ASSERT_EQ(::chown(photo.c_str(), 0, test::other_users_group), 0);
      ASSERT_EQ(::chmod(photo.c_str(), 0664), 0);
    }
    if (c.backup == Backup::photoChangedSince) {
      std::string changed = test::read_file(photo);
      changed[10] = '!';
      write_text(photo, changed);
    }
    if (c.backup == Backup::putAwayByTheUser) fs::remove(backup);
    if (c.backup == Backup::folderRenamed) {
      fs::rename(folder, renamed);
      folder = renamed;
      photo = folder / photo.filename();
      backup = folder / backup.filename();
    }
    const std::string photo_before = test::read_file(photo);
    const std::string backup_before = fs::exists(backup) ? test::read_file(backup) : "";

    const fs::path written = c.next == Next::otherName ? link : photo;
    const int looked = looked_at(written);
    EXPECT_TRUE(test::read_file(photo) == photo_before) << "the look changed the photo";
    const int answer = change_file(written.string(), test::adding(" marked"));

    EXPECT_EQ(answer, c.answer) << std::strerror(answer);
    EXPECT_EQ(looked, answer) << "the look answers otherwise than the write";
    if (c.answer != 0) {
      EXPECT_TRUE(test::read_file(photo) == photo_before) << "the half-written photo was written over";
      if (fs::exists(backup)) EXPECT_TRUE(test::read_file(backup) == backup_before) << "the old bytes changed";
      EXPECT_TRUE(marked(photo));
      if (c.answer == EOWNERDEAD) continue;  // the other user's Vornel puts it right
      ASSERT_EQ(::removexattr(photo.c_str(), mark_attribute), 0);
      EXPECT_EQ(change_file(link.string(), test::adding(" marked")), 0);
      EXPECT_TRUE(test::read_file(photo) == photo_before + " marked");
      continue;
    }
    EXPECT_TRUE(test::read_file(photo) == test::old_photo() + " marked")
        << "the photo holds " << fs::file_size(photo) << " bytes";
    EXPECT_FALSE(marked(photo));
    EXPECT_TRUE(backups_in(folder).empty());
    EXPECT_EQ(folder_entries(other_folder), std::set<std::string>{"Best of 2026.jpg"});
  }
  EXPECT_EQ(refusal_text(EUCLEAN),
            "a rewrite of this file was cut short, so it may be half written; once it is as you want it, remove its "
            "mark with “setfattr -x user.vornel.rewrite”");
}

// A copy made with the photo's attributes (cp -a) takes its mark too, and is
// judged alike once the photo itself is settled: written where it holds the
// old or new bytes whole, left alone where it holds a mix.
TEST(CutShortRewrite, ACopyThatTookTheMarkIsWrittenOnlyWhereItIsWhole) {
  struct Case {
    const char *name;
    bool whole;
  };
  int row = 0;
  for (const Case &c : {Case{"copied half written", false}, Case{"copied once whole", true}}) {
    SCOPED_TRACE(c.name);
    const test::LinkedPhoto made = test::linked_photo("copy that took the mark " + std::to_string(row++));
    kill_rewrite_through(made.photo);
    const fs::path copy = made.other_folder / "copy.jpg";
    if (c.whole)
      write_text(copy, test::new_photo());
    else
      fs::copy_file(made.photo, copy);
    const std::string mark = [&] {
      std::string value(4096, '\0');
      value.resize(
          static_cast<std::size_t>(::getxattr(made.photo.c_str(), mark_attribute, value.data(), value.size())));
      return value;
    }();
    test::set_attribute(copy, mark_attribute, mark);
    ASSERT_EQ(change_file(made.photo.string(), test::adding(" marked")), 0);
    ASSERT_TRUE(test::read_file(made.photo) == test::old_photo() + " marked");
    const std::string before = test::read_file(copy);

    const int answer = change_file(copy.string(), test::adding(" marked"));

    EXPECT_EQ(answer, c.whole ? 0 : EUCLEAN) << std::strerror(answer);
    EXPECT_TRUE(test::read_file(copy) == (c.whole ? before + " marked" : before));
    EXPECT_EQ(marked(copy), !c.whole);
  }
}

// Anyone who may write a photo may put anything in the mark. One that is
// not a mark of ours goes; one of ours naming what no backup of the user's
// is (a pipe, a folder, someone else's file, nothing) lets the photo be
// written only where it holds the old or new bytes the mark names; and a
// copy of a photo never says it is half written. Only a mark naming what
// may be another user's Vornel's backup (their private file beside the
// photo, of a user who may write it) is told as theirs to put right: no
// Vornel puts right what a mark planted by a group member names, nor what a
// mark names that no backup of the photo can be (a file of another size
// than its backup has, or in another folder). The look answers as the write.
TEST(CutShortRewrite, APlantedMarkNeverLetsAPhotoBeWrittenOverNorKeepsAWholeOneFromItsMark) {
  const fs::path folder = test::scratch_dir("planted marks");
  const fs::path photo = folder / "IMG_0042.JPG";
  const fs::path pipe = folder / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  write_text(folder / "notes.txt", "notes");
  const fs::path theirs = folder / ".vornel-aaaaaaaaaaaaaaaa.backup";
  write_text(theirs, "theirs");
  const std::string elsewhere = "the photo as another program left it";
  // What a backup of those bytes takes: its record (the block hashes of
  // the new bytes, and some lines), then the old bytes.
  const std::string backup_sized((test::new_photo().size() + 4095) / 4096 * 16 + 600 + elsewhere.size(), 'b');
  const fs::path their_backup = folder / ".vornel-bbbbbbbbbbbbbbbb.backup";
  write_text(their_backup, backup_sized);
  const fs::path not_a_writers = folder / ".vornel-cccccccccccccccc.backup";
  write_text(not_a_writers, backup_sized);
  const fs::path too_large = folder / ".vornel-dddddddddddddddd.backup";
  write_text(too_large, "");
  fs::resize_file(too_large, std::uintmax_t{10} << 30);
  const fs::path too_small = folder / ".vornel-eeeeeeeeeeeeeeee.backup";
  write_text(too_small, "theirs");
  const fs::path elsewhere_backup = test::scratch_dir("planted marks elsewhere") / ".vornel-ffffffffffffffff.backup";
  write_text(elsewhere_backup, backup_sized);
  fs::create_directory(folder / "a folder");
  struct Case {
    const char *name;
    std::string mark;
    int answer;
  };
  const Case cases[] = {
      {"a path alone", "/etc/passwd", 0},
      {"nothing", "", 0},
      {"ours, naming a pipe, the photo whole", planted_mark(pipe.string(), test::old_photo()), 0},
      {"ours, naming a pipe", planted_mark(pipe.string(), elsewhere), EUCLEAN},
      {"ours, naming a folder", planted_mark((folder / "a folder").string(), elsewhere), EUCLEAN},
      {"ours, naming nothing", planted_mark((folder / ".vornel-0123456789abcdef.backup").string(), elsewhere), EUCLEAN},
      {"ours, naming a file of ours that is no backup", planted_mark((folder / "notes.txt").string(), elsewhere),
       EUCLEAN},
      {"ours, naming someone else's file", planted_mark(theirs.string(), elsewhere),
       ::geteuid() == 0 ? ENOTRECOVERABLE : EUCLEAN},
      {"ours, naming another user's private file, theirs to write", planted_mark(their_backup.string(), elsewhere),
       ::geteuid() == 0 ? EOWNERDEAD : EUCLEAN},
      {"ours, naming the private file of a user who may not write the photo",
       planted_mark(not_a_writers.string(), elsewhere), ::geteuid() == 0 ? ENOTRECOVERABLE : EUCLEAN},
      {"ours, naming another user's private file larger than any backup of it",
       planted_mark(too_large.string(), elsewhere), ::geteuid() == 0 ? ENOTRECOVERABLE : EUCLEAN},
      {"ours, naming another user's private file smaller than any backup of it",
       planted_mark(too_small.string(), elsewhere), ::geteuid() == 0 ? ENOTRECOVERABLE : EUCLEAN},
      {"ours, naming another user's private file in another folder", planted_mark(elsewhere_backup.string(), elsewhere),
       ::geteuid() == 0 ? ENOTRECOVERABLE : EUCLEAN},
      {"ours, of sizes no file has, naming another user's private file, theirs to write",
       "Vornel rewrite 1\nold: 9223372036854775807 " + std::string(64, 'a') + "\nnew: 9223372036854775807 " +
           std::string(64, 'a') + "\nbackup: " + their_backup.string(),
       ::geteuid() == 0 ? ENOTRECOVERABLE : EUCLEAN},
  };
  constexpr uid_t daemon_user = 1;
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(theirs.c_str(), test::other_user, 0), 0);
    ASSERT_EQ(::chown(their_backup.c_str(), test::other_user, 0), 0);
    ASSERT_EQ(::chown(not_a_writers.c_str(), daemon_user, 0), 0);
    for (const fs::path &theirs_too : {too_large, too_small, elsewhere_backup})
      ASSERT_EQ(::chown(theirs_too.c_str(), test::other_user, 0), 0);
  }
  for (const fs::path &private_file : {their_backup, not_a_writers, too_large, too_small, elsewhere_backup})
    ASSERT_EQ(::chmod(private_file.c_str(), 0600), 0);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    write_text(photo, test::old_photo());
    // A photo another user may write through its group.
    if (::geteuid() == 0) ASSERT_EQ(::chown(photo.c_str(), 0, test::other_users_group), 0);
    ASSERT_EQ(::chmod(photo.c_str(), 0664), 0);
    test::set_attribute(photo, mark_attribute, c.mark);
    ASSERT_EQ(copy_file(photo.string(), (folder / "copy.jpg").string()), 0);
    EXPECT_FALSE(marked(folder / "copy.jpg"));
    fs::remove(folder / "copy.jpg");

    const int looked = looked_at(photo);
    const int answer = change_file(photo.string(), test::adding(" marked"));

    EXPECT_EQ(answer, c.answer) << std::strerror(answer);
    EXPECT_EQ(looked, answer) << "the look answers otherwise than the write";
    EXPECT_TRUE(test::read_file(photo) == test::old_photo() + (c.answer == 0 ? " marked" : ""));
    EXPECT_EQ(marked(photo), c.answer != 0);
    if (c.answer != 0) ::removexattr(photo.c_str(), mark_attribute);
  }
  EXPECT_EQ(refusal_text(EOWNERDEAD),
            "another user’s Vornel was cut short rewriting this file and puts it right when it next starts; if it is "
            "already as you want it, remove its mark with “setfattr -x user.vornel.rewrite”");
  EXPECT_EQ(refusal_text(ENOTRECOVERABLE),
            "this file is marked as cut short in a rewrite that no Vornel can put right, so it may be half written; "
            "once it is as you want it, remove its mark with “setfattr -x user.vornel.rewrite”");
}

// A look tells its reader when it may take the photo as unmarked for as
// long as the photo's status stays as the reader took it: only for a photo
// without a mark or an entry, whose status changed long enough before that
// a mark set since would have moved it.
TEST(CutShortRewrite, ALookTellsWhenItsAnswerHoldsWhileThePhotoStaysAsItWas) {
  const test::LinkedPhoto made = test::linked_photo("remembered look");
  const fs::path no_backup = made.other_folder / ".vornel-0123456789abcdef.backup";
  const auto look = [](const fs::path &path) {
    struct stat seen {};
    EXPECT_EQ(::stat(path.c_str(), &seen), 0);
    return std::pair{seen, cut_short_rewrite_of(path.string(), seen)};
  };
  const auto since = [](const timespec &changed) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return std::chrono::seconds(now.tv_sec - changed.tv_sec) + std::chrono::nanoseconds(now.tv_nsec - changed.tv_nsec);
  };

  // Changed a moment ago: a mark set within the clock's step would not move
  // the change time. Asserted only while the look came within that step.
  const auto [fresh, fresh_look] = look(made.photo);
  EXPECT_EQ(fresh_look.refused, 0);
  if (since(fresh.st_ctim) < std::chrono::milliseconds(100)) EXPECT_FALSE(fresh_look.unmarked_while_unchanged);

  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  EXPECT_EQ(look(made.photo).second, (CutShortLook{0, true}));
  EXPECT_EQ(look(made.link).second, (CutShortLook{0, true}));

  test::set_attribute(made.link, mark_attribute, planted_mark(no_backup.string(), "the photo as another left it"));
  EXPECT_EQ(look(made.photo).second, (CutShortLook{EUCLEAN, false}));
  test::set_attribute(made.link, mark_attribute, "/etc/passwd");
  EXPECT_EQ(look(made.photo).second, (CutShortLook{0, false})) << "a mark not of ours is no torn rewrite, nor no mark";
  ASSERT_EQ(::removexattr(made.photo.c_str(), mark_attribute), 0);
  EXPECT_EQ(change_file(made.link.string(), test::adding(" marked")), 0);
}

}  // namespace
}  // namespace vornel::files
