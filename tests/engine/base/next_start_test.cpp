#include "base/backup_record.h"
#include "base/file_replacement.h"
#include "base/file_writing.h"

#include "journal_entries_fixture.h"
#include "rewrite_fixture.h"
#include "support/test_paths.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vornel::files {
namespace {

using test::backups_in;
using test::contents;
using test::folder_entries;
using test::inode_at;
using test::marked;
using test::status_of_fd;
using test::SystemCall;

namespace fs = std::filesystem;

// The user's next Vornel (sweeper/next_start.cpp) with `arguments`, its data
// folder `data`, its standard output into `output`, and, where `apart` is
// "<mount>:<folder>", the folder shown as a file system whose numbers do not
// last (system_call_seam.h): its exit status, or -1.
int next_start(const fs::path &data, const std::vector<std::string> &arguments, const fs::path &output,
               const std::string &apart = {}) {
  const std::string program = (test::bin_dir() / "vornel_next_start").string();
  std::vector<char *> argv{const_cast<char *>(program.c_str())};
  for (const std::string &argument : arguments) argv.push_back(const_cast<char *>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> environment{"XDG_DATA_HOME=" + data.string()};
  if (!apart.empty()) environment.push_back("VORNEL_TEST_NAMES_APART=" + apart);
  for (char **variable = environ; *variable != nullptr; ++variable)
    if (!std::string_view(*variable).starts_with("XDG_DATA_HOME=")) environment.emplace_back(*variable);
  std::vector<char *> envp;
  for (std::string &variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t child = -1;
  const int spawned = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  ::posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (spawned != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

enum class Cut { killed, quitNow };

// Rewrites `photo` in place with the new bytes in a child whose data folder
// is `data`, cut short after its second write into the photo: killed there,
// or quit without waiting (abandon_replacements) while the old bytes going
// back never reach the disk. With `mark_refused` an errno, the photo takes
// no mark: ENOTSUP, a file system without extended attributes; ENOSPC, a
// photo with no room left for one more. With `apart`, the photo's folder
// lies on a file system whose numbers do not last, at its first mount.
// Whether the child ended at that step.
bool cut_short(const fs::path &photo, const fs::path &data, Cut cut, int mark_refused, const fs::path &apart = {}) {
  auto writes = std::make_shared<std::atomic<int>>(0);
  const auto hook = [cut, mark_refused, writes](ino_t inode) -> test::SystemCallHook {
    return [inode, cut, mark_refused, writes](SystemCall call, int fd, const char *) {
      if (call == SystemCall::set_attribute && mark_refused != 0) {
        errno = mark_refused;
        return false;
      }
      if (call != SystemCall::pwrite || status_of_fd(fd).st_ino != inode) return true;
      const int write = ++*writes;
      if (write == 2 && cut == Cut::killed) ::kill(::getpid(), SIGKILL);
      if (write == 2 && cut == Cut::quitNow)
        std::thread([] {
          abandon_replacements();
          ::_exit(0);
        }).detach();
      // The old bytes going back: a disk that never answers.
      while (write > 2) std::this_thread::sleep_for(std::chrono::seconds(1));
      return true;
    };
  };
  const int status = test::child_status([&] {
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    // The photo's number as the hook sees it: the hook's own calls are
    // the system's.
    const test::SystemCallHook cutting = hook(inode_at(photo));
    if (!apart.empty()) test::number_names_apart(apart.string(), 1);
    test::set_system_call_hook(cutting);
    replace_file(photo.string(), contents(test::new_photo()));
    ::_exit(1);
  });
  if (cut == Cut::killed) return status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A photo with two names, a data folder and a file for the next start's
// output, made anew for `tag`, the photo cut short as `cut` says (see
// cut_short) and left half written.
struct CutShortPhoto {
  test::LinkedPhoto made;
  fs::path data;
  fs::path output;
  std::string torn;
};
void cut_short_photo(const std::string &tag, Cut cut, int mark_refused, CutShortPhoto &photo) {
  photo.made = test::linked_photo(tag);
  photo.data = test::scratch_dir((tag + " data").c_str());
  photo.output = test::scratch_dir((tag + " output").c_str()) / "stdout";
  ASSERT_TRUE(cut_short(photo.made.photo, photo.data, cut, mark_refused)) << "the writer did not end at its step";
  photo.torn = test::read_file(photo.made.photo);
  ASSERT_TRUE(photo.torn != test::old_photo() && photo.torn != test::new_photo()) << "the photo is not half written";
}

fs::path journal_of(const fs::path &data) { return data / "Vornel" / "rewrites"; }

std::size_t journalled(const fs::path &data) {
  const fs::path journal = journal_of(data);
  return fs::exists(journal) ? folder_entries(journal).size() : 0;
}

// What a disk mounted anew shows of the photo's rewrite: its backup's record
// and its journal entry name the device number of the mount before, and
// its file system tells no identity of its own (as FUSE ones do not).
void mount_anew(const fs::path &data, const fs::path &folder) {
  BackupKey key{};
  const std::string key_bytes = test::read_file(data / "Vornel" / "backup-key");
  ASSERT_EQ(key_bytes.size(), key.size());
  std::copy(key_bytes.begin(), key_bytes.end(), key.begin());
  const fs::path backup = folder / backups_in(folder).front();
  const std::optional<ReadBackup> read = read_backup(Descriptor(::open(backup.c_str(), O_RDONLY)).fd, key);
  ASSERT_TRUE(read);
  BackupRecord record = read->record;
  record.device += 7;
  const std::string old_bytes = test::read_file(backup).substr(static_cast<std::size_t>(read->old_bytes_at));
  test::write_text(backup, backup_record_text(record, key) + old_bytes);
  for (const std::string &name : folder_entries(journal_of(data))) {
    const fs::path entry = journal_of(data) / name;
    std::string text = test::read_file(entry);
    const std::string device = "device: " + std::to_string(read->record.device) + "\n";
    const std::size_t at = text.find(device);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, device.size(), "device: " + std::to_string(record.device) + "\n");
    const std::size_t file_system = text.find("file system: ");
    text.replace(file_system, text.find('\n', file_system) - file_system, "file system: unknown");
    test::write_text(entry, text);
  }
}

// A rewrite in place cut short leaves its photo half written. The user's
// next Vornel puts it right when it starts, with nothing else asked of it,
// and tells which photo it put right; a write of the photo through its
// other name that comes first puts it right before reading it, whether or
// not the file system kept the mark on the photo.
TEST(NextStart, APhotoARewriteLeftHalfWrittenIsWholeAgainWhenVornelNextStarts) {
  enum class Next { settlesAtStart, writesThroughItsOtherNameFirst };
  struct Case {
    const char *name;
    Cut cut;
    int mark_refused;
    Next next;
  };
  const Case cases[] = {
      {"killed, then started", Cut::killed, 0, Next::settlesAtStart},
      {"quit without waiting, then started", Cut::quitNow, 0, Next::settlesAtStart},
      {"killed without marks, then started", Cut::killed, ENOTSUP, Next::settlesAtStart},
      {"quit without waiting without marks, then started", Cut::quitNow, ENOTSUP, Next::settlesAtStart},
      {"killed, then written through its other name", Cut::killed, 0, Next::writesThroughItsOtherNameFirst},
      {"killed without marks, then written through its other name", Cut::killed, ENOTSUP,
       Next::writesThroughItsOtherNameFirst},
      {"quit without waiting without marks, then written through its other name", Cut::quitNow, ENOTSUP,
       Next::writesThroughItsOtherNameFirst},
      {"killed with no room for its mark, then written through its other name", Cut::killed, ENOSPC,
       Next::writesThroughItsOtherNameFirst},
  };
  int row = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CutShortPhoto cut;
    ASSERT_NO_FATAL_FAILURE(cut_short_photo("next start " + std::to_string(row++), c.cut, c.mark_refused, cut));
    const auto &[made, data, output, torn] = cut;
    ASSERT_EQ(backups_in(made.folder).size(), 1u);
    ASSERT_EQ(journalled(data), 1u);
    ASSERT_EQ(marked(made.photo), c.mark_refused == 0);

    if (c.next == Next::settlesAtStart) {
      ASSERT_EQ(next_start(data, {"settle"}, output), 0);
      EXPECT_TRUE(test::read_file(made.photo) == test::old_photo())
          << "the photo holds " << fs::file_size(made.photo) << " bytes";
      EXPECT_EQ(test::read_file(output), fs::absolute(made.photo).string() + "\n");
    } else {
      ASSERT_EQ(next_start(data, {"mark", made.link.string()}, output), 0);
      EXPECT_TRUE(test::read_file(made.photo) == test::old_photo() + " marked")
          << "the photo holds " << fs::file_size(made.photo) << " bytes";
    }
    EXPECT_TRUE(backups_in(made.folder).empty());
    EXPECT_EQ(journalled(data), 0u);
    EXPECT_FALSE(marked(made.photo));
    EXPECT_EQ(inode_at(made.link), inode_at(made.photo));
  }
}

// Where the file system has no unnamed files, the writer cut short leaves
// its new bytes beside the photo under a temporary name. The start sweeps
// the folder of each photo it puts right, so that nothing of the rewrite is
// left there once its leftovers are old enough to be nobody's at work.
TEST(NextStart, WhatAWriterCutShortLeftBesideItsPhotoGoesWhenVornelNextStarts) {
  ::setenv("VORNEL_NAMED_TEMPORARIES", "1", 1);
  CutShortPhoto cut;
  cut_short_photo("left beside", Cut::quitNow, ENOTSUP, cut);
  ::unsetenv("VORNEL_NAMED_TEMPORARIES");
  if (HasFatalFailure()) return;
  const std::set<std::string> left = folder_entries(cut.made.folder);
  ASSERT_EQ(
      std::count_if(left.begin(), left.end(), [](const std::string &name) { return temporary_name_matches(name); }), 1)
      << "the writer left no temporary file";

  ASSERT_EQ(next_start(cut.data, {"settle", "3600"}, cut.output), 0);
  EXPECT_TRUE(test::read_file(cut.made.photo) == test::old_photo());
  EXPECT_EQ(folder_entries(cut.made.folder), std::set<std::string>{cut.made.photo.filename().string()});
  EXPECT_EQ(journalled(cut.data), 0u);
}

// A writer that no lock nor turn of this program holds off (another
// program, or a Vornel writing through another mount) writes into the photo
// while a rewrite in place puts its new bytes in, before they are flushed
// or as they are. The rewrite does not answer it saved them: its backup,
// mark and journal entry stay, a later write of the photo in that run is
// refused as the mark says, and neither it nor the next start writes over
// the other writer's bytes, nor lets the old ones go.
TEST(NextStart, ARewriteWhosePhotoAnotherWriterWroteMeanwhileKeepsItsBackup) {
  struct Case {
    const char *name;
    SystemCall at;  // the writer's call on the photo, its new bytes in
  };
  const Case cases[] = {{"written before the new bytes' end", SystemCall::ftruncate},
                        {"written before their flush", SystemCall::fsync}};
  const std::string theirs = "THEIRS";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const test::LinkedPhoto made = test::linked_photo(c.name);
    const fs::path data = test::scratch_dir((std::string(c.name) + " data").c_str());
    const fs::path output = test::scratch_dir((std::string(c.name) + " output").c_str()) / "stdout";
    const std::string written = theirs + test::new_photo().substr(theirs.size());
    enum Fault { saved = 1, later_not_refused = 2 };
    const int status = test::child_status([&] {
      ::setenv("XDG_DATA_HOME", data.c_str(), 1);
      const ino_t inode = inode_at(made.photo);
      test::set_system_call_hook([&, inode, done = false](SystemCall call, int fd, const char *) mutable {
        if (call != c.at || done || status_of_fd(fd).st_ino != inode ||
            status_of_fd(fd).st_size != static_cast<off_t>(test::new_photo().size()))
          return true;
        done = true;
        const Descriptor other(::open(made.link.c_str(), O_WRONLY | O_CLOEXEC));
        return files::write_all(other.fd, theirs.data(), theirs.size(), 0);
      });
      int faults = 0;
      if (replace_file(made.photo.string(), contents(test::new_photo())) != ETXTBSY) faults |= saved;
      if (change_file(made.link.string(), test::adding(" later")) != EUCLEAN) faults |= later_not_refused;
      ::_exit(faults);
    });
    ASSERT_TRUE(status != -1 && WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the rewrite did not answer ETXTBSY; 2: the later write was not refused "
                                         "with EUCLEAN (the faults added up)";
    EXPECT_TRUE(test::read_file(made.photo) == written) << "the photo holds " << fs::file_size(made.photo) << " bytes";
    EXPECT_TRUE(marked(made.photo));
    EXPECT_EQ(backups_in(made.folder).size(), 1u);
    EXPECT_EQ(journalled(data), 1u);

    ASSERT_EQ(next_start(data, {"settle"}, output), 0);
    EXPECT_TRUE(test::read_file(made.photo) == written) << "the photo holds " << fs::file_size(made.photo) << " bytes";
    ASSERT_EQ(backups_in(made.folder).size(), 1u);
    const std::string backup = test::read_file(made.folder / backups_in(made.folder).front());
    EXPECT_TRUE(backup.ends_with(test::old_photo())) << "the backup lost the old bytes";
  }
}

// The journal is the record a photo cut short is put right from: its entry
// stays until the photo holds its old or its new bytes whole, whatever
// became of its disk meanwhile, and a photo whose entry cannot be settled
// is written only where it is whole, marked or not.
TEST(NextStart, AnEntryStaysUntilItsPhotoIsWholeWhateverBecameOfItsDisk) {
  enum class Meanwhile {
    folderAwayAtOneStart,
    diskMountedAnew,
    backupGoneWithThePhotoTorn,
    backupGoneWithThePhotoWhole,
    backupUnusableWithThePhotoWhole,
  };
  struct Case {
    const char *name;
    Meanwhile meanwhile;
    int mark_refused;
  };
  const Case cases[] = {
      {"its folder away at one start, back at the next", Meanwhile::folderAwayAtOneStart, ENOTSUP},
      {"its folder away at one start, back at the next, marked", Meanwhile::folderAwayAtOneStart, 0},
      {"its disk mounted anew under another device number", Meanwhile::diskMountedAnew, ENOTSUP},
      {"its disk mounted anew under another device number, marked", Meanwhile::diskMountedAnew, 0},
      {"its backup gone, the photo torn", Meanwhile::backupGoneWithThePhotoTorn, ENOTSUP},
      {"its backup gone, the photo holding its new bytes", Meanwhile::backupGoneWithThePhotoWhole, ENOTSUP},
      {"its backup readable by its group, the photo holding its new bytes", Meanwhile::backupUnusableWithThePhotoWhole,
       0},
  };
  int row = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CutShortPhoto cut;
    ASSERT_NO_FATAL_FAILURE(cut_short_photo("entry stays " + std::to_string(row++), Cut::killed, c.mark_refused, cut));
    const auto &[made, data, output, torn] = cut;
    const fs::path backup = made.folder / backups_in(made.folder).front();

    if (c.meanwhile == Meanwhile::folderAwayAtOneStart) {
      const fs::path away = made.folder.string() + " away";
      fs::rename(made.folder, away);
      ASSERT_EQ(next_start(data, {"settle"}, output), 0);
      EXPECT_EQ(test::read_file(output), "");
      EXPECT_EQ(journalled(data), 1u) << "the entry went while its photo could not be reached";
      fs::rename(away, made.folder);
    }
    if (c.meanwhile == Meanwhile::diskMountedAnew) mount_anew(data, made.folder);
    if (c.meanwhile >= Meanwhile::backupGoneWithThePhotoTorn) {
      if (c.meanwhile == Meanwhile::backupUnusableWithThePhotoWhole)
        fs::permissions(backup, fs::perms::group_read, fs::perm_options::add);
      else
        fs::remove(backup);
      if (c.meanwhile != Meanwhile::backupGoneWithThePhotoTorn) test::write_text(made.photo, test::new_photo());
      const int answer = next_start(data, {"mark", made.link.string()}, output);
      if (c.meanwhile == Meanwhile::backupGoneWithThePhotoTorn) {
        EXPECT_EQ(answer, EBADE) << std::strerror(answer);
        EXPECT_TRUE(test::read_file(made.photo) == torn) << "a torn photo was written over";
        EXPECT_EQ(journalled(data), 1u);
      } else {
        EXPECT_EQ(answer, 0) << std::strerror(answer);
        EXPECT_TRUE(test::read_file(made.photo) == test::new_photo() + " marked");
        EXPECT_EQ(journalled(data), 0u);
        EXPECT_FALSE(marked(made.photo));
      }
      continue;
    }

    ASSERT_EQ(next_start(data, {"settle"}, output), 0);
    EXPECT_TRUE(test::read_file(made.photo) == test::old_photo())
        << "the photo holds " << fs::file_size(made.photo) << " bytes";
    EXPECT_EQ(test::read_file(output), fs::absolute(made.photo).string() + "\n");
    EXPECT_TRUE(backups_in(made.folder).empty());
    EXPECT_EQ(journalled(data), 0u);
    EXPECT_FALSE(marked(made.photo));
  }
}

// The SHA-256 of `bytes`, in hex digits, as a mark writes it.
std::string hash_text(const std::string &bytes) {
  const fs::path scratch = test::scratch_dir("hashed bytes") / "bytes";
  test::write_text(scratch, bytes);
  const std::optional<BytesHash> hash = bytes_hash(Descriptor(::open(scratch.c_str(), O_RDONLY)).fd, 0);
  return hash ? hex_text(hash->data(), hash->size()) : std::string();
}

// A mark or entry of a rewrite of the new test photo as an earlier Vornel
// wrote it: "Vornel rewrite 1" (in an entry of "Vornel journal 1"), the new
// bytes proved by the SHA-256 of the bytes themselves.
std::string as_earlier_vornel_wrote_it(std::string text) {
  const auto replace = [&text](const std::string &from, const std::string &to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << "no " << from << " in " << text;
    if (at != std::string::npos) text.replace(at, from.size(), to);
  };
  if (text.starts_with("Vornel journal")) replace("Vornel journal 2\n", "Vornel journal 1\n");
  replace("Vornel rewrite 2\n", "Vornel rewrite 1\n");
  const std::string new_line = "\nnew: " + std::to_string(test::new_photo().size()) + " ";
  replace(new_line + text.substr(text.find(new_line) + new_line.size(), 64), new_line + hash_text(test::new_photo()));
  return text;
}

// A mark and a journal entry prove what their photo holds whole: by the
// SHA-256 of its old bytes, and of the block hashes of its new ones, or, as
// an earlier Vornel wrote them, of the new bytes themselves. Either form is
// read: its backup puts a torn photo right, and without the backup, a photo
// whose old or new bytes are whole is written, and one that holds anything
// else (torn, or the new bytes but for one block) is not.
TEST(NextStart, AMarkOrEntryOfEitherFormProvesWhatItsPhotoHoldsWhole) {
  enum class Held { oldBytes, newBytes, torn, newBytesButOneBlock };
  struct Kept {
    bool backup;
    Held held;
  };
  const Kept kept[] = {{true, Held::torn},
                       {false, Held::oldBytes},
                       {false, Held::newBytes},
                       {false, Held::torn},
                       {false, Held::newBytesButOneBlock}};
  const char *const held_names[] = {"its old bytes", "its new bytes", "torn", "its new bytes but for one block"};
  int row = 0;
  for (const bool earlier : {true, false})
    for (const bool by_mark : {true, false})
      for (const Kept &k : kept) {
        SCOPED_TRACE(std::string(earlier ? "an earlier Vornel's " : "this Vornel's ") + (by_mark ? "mark" : "entry") +
                     (k.backup ? ", its backup kept, " : ", its backup gone, ") + held_names[int(k.held)]);
        CutShortPhoto cut;
        ASSERT_NO_FATAL_FAILURE(
            cut_short_photo("either form " + std::to_string(row++), Cut::killed, by_mark ? 0 : ENOTSUP, cut));
        const auto &[made, data, output, torn] = cut;
        const fs::path entry = journal_of(data) / *folder_entries(journal_of(data)).begin();
        std::string mark(4096, '\0');
        mark.resize(static_cast<std::size_t>(
            std::max<ssize_t>(::getxattr(made.photo.c_str(), test::mark_attribute, mark.data(), mark.size()), 0)));
        EXPECT_TRUE(test::read_file(entry).starts_with("Vornel journal 2\n")) << test::read_file(entry);
        if (by_mark) {
          EXPECT_TRUE(mark.starts_with("Vornel rewrite 2\n")) << mark;
          // The mark alone answers for the photo.
          fs::remove(entry);
          if (earlier) test::set_attribute(made.photo, test::mark_attribute, as_earlier_vornel_wrote_it(mark));
        } else if (earlier) {
          test::write_text(entry, as_earlier_vornel_wrote_it(test::read_file(entry)));
        }
        if (!k.backup) fs::remove(made.folder / backups_in(made.folder).front());
        std::string held = k.held == Held::oldBytes ? test::old_photo()
                           : k.held == Held::torn   ? torn
                                                    : test::new_photo();
        if (k.held == Held::newBytesButOneBlock) held[5 * 4096 + 7] ^= 1;
        if (k.held != Held::torn) test::write_text(made.photo, held);

        const int answer = next_start(data, {"mark", made.link.string()}, output);

        if (k.held == Held::newBytesButOneBlock || (k.held == Held::torn && !k.backup)) {
          EXPECT_EQ(answer, by_mark ? EUCLEAN : EBADE) << std::strerror(answer);
          EXPECT_TRUE(test::read_file(made.photo) == held) << "a photo that is not whole was written over";
          continue;
        }
        EXPECT_EQ(answer, 0) << std::strerror(answer);
        EXPECT_TRUE(test::read_file(made.photo) ==
                    (k.held == Held::newBytes ? test::new_photo() : test::old_photo()) + " marked")
            << "the photo holds " << fs::file_size(made.photo) << " bytes";
        EXPECT_TRUE(backups_in(made.folder).empty());
        EXPECT_EQ(journalled(data), 0u);
        EXPECT_FALSE(marked(made.photo));
      }
}

// The start settles its entries one after another. A write of a photo
// meanwhile, without marks, settles the photo's entry itself where the start
// has not come to it yet, and waits for the start where it is working on
// it: a file system that locks nothing lets the writer in all the same, and
// a start slower than a writer waits for a lock is waited for all the same,
// without a word: it is no other Vornel.
TEST(NextStart, AWriteWhileTheStartSettlesNeverWritesOverATornPhoto) {
  enum class Written { anotherEntrysPhoto, thePhotoBeingPutRight };
  struct Case {
    const char *name;
    Written written;
    const char *mode;
  };
  const Case cases[] = {
      {"a photo whose entry waits", Written::anotherEntrysPhoto, "settle-writing"},
      {"the photo being put right, nothing locked", Written::thePhotoBeingPutRight, "settle-writing-lockless"},
      {"the photo being put right past the time a writer waits for a lock", Written::thePhotoBeingPutRight,
       "settle-writing-slowly"},
  };
  int row = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string tag = "write while settling " + std::to_string(row++);
    const fs::path data = test::scratch_dir((tag + " data").c_str());
    const fs::path output = test::scratch_dir((tag + " output").c_str()) / "stdout";
    const test::LinkedPhoto held = test::linked_photo(tag + " held");
    const test::LinkedPhoto other = test::linked_photo(tag + " other");
    ASSERT_TRUE(cut_short(held.photo, data, Cut::killed, ENOTSUP));
    ASSERT_TRUE(cut_short(other.photo, data, Cut::killed, ENOTSUP));
    ASSERT_EQ(journalled(data), 2u);
    const test::LinkedPhoto &written = c.written == Written::anotherEntrysPhoto ? other : held;

    const int answer = next_start(data, {c.mode, held.photo.string(), written.link.string()}, output);

    EXPECT_EQ(answer, 0) << std::strerror(answer);
    EXPECT_TRUE(test::read_file(written.photo) == test::old_photo() + " marked")
        << "the photo holds " << fs::file_size(written.photo) << " bytes";
    const test::LinkedPhoto &left = c.written == Written::anotherEntrysPhoto ? held : other;
    EXPECT_TRUE(test::read_file(left.photo) == test::old_photo()) << "the start did not put the other photo right";
    EXPECT_EQ(journalled(data), 0u);
  }
}

// A rewrite in place whose journal entry finds no room on the disk of the
// user's data folder is refused before any new byte, and says that disk is
// the full one, not the photo's.
TEST(NextStart, ARewriteWhoseEntryTheHomeHasNoRoomForSaysSoAndChangesNothing) {
  const test::LinkedPhoto made = test::linked_photo("full home");
  test::set_system_call_hook([](SystemCall call, int fd, const char *) {
    if (call != SystemCall::pwrite) return true;
    char link[4096] = {};
    const std::string descriptor = "/proc/self/fd/" + std::to_string(fd);
    if (::readlink(descriptor.c_str(), link, sizeof link - 1) < 0 ||
        std::string_view(link).find("/rewrites/") == std::string_view::npos)
      return true;
    errno = ENOSPC;
    return false;
  });
  const int answer = replace_file(made.photo.string(), contents(test::new_photo()));
  test::set_system_call_hook({});

  EXPECT_EQ(answer, data_folder_full) << std::strerror(answer);
  EXPECT_EQ(refusal_text(answer), "no space left on the disk of your home folder");
  EXPECT_TRUE(test::read_file(made.photo) == test::old_photo());
  EXPECT_TRUE(backups_in(made.folder).empty());
  EXPECT_FALSE(marked(made.photo));
  EXPECT_EQ(inode_at(made.link), inode_at(made.photo));
}

// A writer finds its photo's entries from the journal's names alone: what
// else the journal holds, it neither opens nor reads. The start reads every
// entry, and puts aside what is none of Vornel's, saying so.
TEST(NextStart, AWriterReadsOnlyItsOwnEntriesAndTheStartPutsAsideWhatIsNoneOfVornels) {
  const fs::path data = test::scratch_dir("foreign entries data");
  const fs::path output = test::scratch_dir("foreign entries output") / "stdout";
  const fs::path journal = journal_of(data);
  fs::create_directories(journal);
  fs::permissions(data / "Vornel", fs::perms::owner_all);
  fs::permissions(journal, fs::perms::owner_all);
  const fs::path photo = test::scratch_dir("foreign entries photo") / "IMG_0042.JPG";
  test::write_text(photo, test::old_photo());
  // An entry as Vornel writes them but for a first line that does not go
  // with its mark's: each form of entry carries its own form of mark.
  const auto entry_of_forms = [](const char *journal, const char *rewrite, const std::string &unique,
                                 const std::string &owner = std::to_string(::geteuid())) {
    const std::string hash(64, 'a');
    return std::string(journal) +
           "\nphoto: /media/away/IMG_0042.JPG\ndevice: 2049\nfile system: unknown\ninode: 4\nowner: " + owner +
           "\nborn: unknown\nmarked: no\n" + rewrite + "\nold: 3 " + hash + "\nnew: 3 " + hash +
           "\nbackup: /media/away/.vornel-" + unique + ".backup";
  };
  const std::vector<std::pair<std::string, std::string>> foreign = {
      {".vornel-aaaaaaaaaaaaaaaa.1.rewrite", std::string(1 << 20, '\0')},
      {".vornel-bbbbbbbbbbbbbbbb.2.rewrite", "Vornel journal 1\nphoto: nowhere\n"},
      {".vornel-cccccccccccccccc.3.rewrite", "\xff\xfe binary bytes"},
      {".vornel-dddddddddddddddd.4.rewrite",
       entry_of_forms("Vornel journal 2", "Vornel rewrite 1", "dddddddddddddddd")},
      {".vornel-eeeeeeeeeeeeeeee.4.rewrite",
       entry_of_forms("Vornel journal 1", "Vornel rewrite 2", "eeeeeeeeeeeeeeee")},
      // An owner past any user's number, which would be read as root's.
      {".vornel-ffffffffffffffff.4.rewrite",
       entry_of_forms("Vornel journal 1", "Vornel rewrite 1", "ffffffffffffffff", "4294967296")},
  };
  for (const auto &[name, text] : foreign) {
    test::write_text(journal / name, text);
    fs::permissions(journal / name, fs::perms::owner_read | fs::perms::owner_write);
  }
  test::write_text(journal / "notes.txt", "not an entry's name");

  ASSERT_EQ(next_start(data, {"mark", photo.string()}, output), 0);
  std::set<std::string> names{"notes.txt"};
  for (const auto &entry : foreign) names.insert(entry.first);
  EXPECT_EQ(folder_entries(journal), names) << "a writer read entries that are not its photo's";

  testing::internal::CaptureStderr();
  ASSERT_EQ(next_start(data, {"settle"}, output), 0);
  const std::string log = testing::internal::GetCapturedStderr();
  names = {"notes.txt"};
  for (const auto &entry : foreign) {
    names.insert(entry.first + ".aside");
    EXPECT_NE(log.find(entry.first + " is none of Vornel's"), std::string::npos) << log;
  }
  EXPECT_EQ(folder_entries(journal), names);
  EXPECT_TRUE(test::read_file(photo) == test::old_photo() + " marked");
}

// A photo with two names on a disk whose file system numbers each name apart
// and anew at each mount (a FUSE one): its own folder and another; and a
// data folder and a file for the next start's output.
struct ApartPhoto {
  fs::path disk;
  fs::path folder;
  fs::path photo;
  fs::path link;
  fs::path data;
  fs::path output;
};
ApartPhoto apart_photo(const std::string &tag) {
  ApartPhoto made;
  made.disk = test::scratch_dir((tag + " disk").c_str());
  made.data = test::scratch_dir((tag + " data").c_str());
  made.output = test::scratch_dir((tag + " output").c_str()) / "stdout";
  made.folder = made.disk / "Photos";
  made.photo = made.folder / "IMG_0042.JPG";
  made.link = made.disk / "Best of" / "Best of 2026.jpg";
  fs::create_directories(made.folder);
  fs::create_directories(made.link.parent_path());
  test::write_text(made.photo, test::old_photo());
  fs::create_hard_link(made.photo, made.link);
  return made;
}

// The folder shown as such a file system after its `mount`th mount.
std::string mounted(const fs::path &disk, int mount) { return std::to_string(mount) + ":" + disk.string(); }

// Where a file system's numbers do not last, a photo cut short is known by
// what its bytes prove: mounted anew, every name numbered anew, its backup
// beside it goes back into it (through whichever name the next write comes,
// marked or not), and a photo whose backup is gone is refused while torn
// rather than written over.
TEST(NextStart, APhotoWhoseNumbersDoNotLastIsPutRightByWhatItsBytesProve) {
  enum class Next { settlesAtStart, writesThroughItsName, writesThroughItsOtherName };
  struct Case {
    const char *name;
    int mark_refused;
    bool backup_gone;
    Next next;
    int answer;
  };
  const Case cases[] = {
      {"mounted anew, then started", ENOTSUP, false, Next::settlesAtStart, 0},
      {"mounted anew, marked, then started", 0, false, Next::settlesAtStart, 0},
      {"mounted anew, then written through its other name", ENOTSUP, false, Next::writesThroughItsOtherName, 0},
      {"mounted anew, marked, then written through its other name", 0, false, Next::writesThroughItsOtherName, 0},
      {"mounted anew, marked, then written through its name", 0, false, Next::writesThroughItsName, 0},
      {"mounted anew, its backup gone, then written through its name", ENOTSUP, true, Next::writesThroughItsName,
       EBADE},
      {"mounted anew, its backup gone, then written through its other name", ENOTSUP, true,
       Next::writesThroughItsOtherName, EBADE},
  };
  int row = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const ApartPhoto made = apart_photo("numbers apart " + std::to_string(row++));
    ASSERT_TRUE(cut_short(made.photo, made.data, Cut::killed, c.mark_refused, made.disk));
    const std::string torn = test::read_file(made.photo);
    ASSERT_TRUE(torn != test::old_photo() && torn != test::new_photo()) << "the photo is not half written";
    ASSERT_EQ(backups_in(made.folder).size(), 1u);
    ASSERT_EQ(journalled(made.data), 1u);
    if (c.backup_gone) fs::remove(made.folder / backups_in(made.folder).front());

    if (c.next == Next::settlesAtStart) {
      ASSERT_EQ(next_start(made.data, {"settle"}, made.output, mounted(made.disk, 2)), 0);
      EXPECT_EQ(test::read_file(made.output), fs::absolute(made.photo).string() + "\n");
      EXPECT_TRUE(test::read_file(made.photo) == test::old_photo())
          << "the photo holds " << fs::file_size(made.photo) << " bytes";
    } else {
      const fs::path name = c.next == Next::writesThroughItsName ? made.photo : made.link;
      const int answer = next_start(made.data, {"mark", name.string()}, made.output, mounted(made.disk, 2));
      EXPECT_EQ(answer, c.answer) << std::strerror(answer);
      EXPECT_TRUE(test::read_file(made.photo) == (c.answer == 0 ? test::old_photo() + " marked" : torn))
          << "the photo holds " << fs::file_size(made.photo) << " bytes";
    }
    EXPECT_EQ(journalled(made.data), c.answer == 0 ? 0u : 1u);
    if (c.answer != 0) continue;
    EXPECT_TRUE(backups_in(made.folder).empty());
    EXPECT_FALSE(marked(made.photo));
    EXPECT_EQ(inode_at(made.link), inode_at(made.photo));
  }
}

// A copy of the photo's disk mounted at its path, holding its old bytes and
// a copy of its backup, is not the photo its entry names: it crosses the
// entry out neither at the start nor at a write, and the photo itself is
// put right once its disk is back.
TEST(NextStart, ACopyOfThePhotosDiskInItsPlaceDoesNotCrossItsEntryOut) {
  CutShortPhoto cut;
  ASSERT_NO_FATAL_FAILURE(cut_short_photo("copy of the disk", Cut::killed, ENOTSUP, cut));
  const auto &[made, data, output, torn] = cut;
  const std::string backup = backups_in(made.folder).front();
  const fs::path away = made.folder.string() + " away";
  fs::rename(made.folder, away);
  fs::create_directories(made.folder);
  test::write_text(made.photo, test::old_photo());
  fs::copy_file(away / backup, made.folder / backup);
  fs::permissions(made.folder / backup, fs::perms::owner_read | fs::perms::owner_write);

  ASSERT_EQ(next_start(data, {"settle"}, output, mounted(made.folder, 1)), 0);
  EXPECT_EQ(journalled(data), 1u) << "a copy of the disk crossed the photo's entry out";
  ASSERT_EQ(next_start(data, {"mark", made.photo.string()}, output, mounted(made.folder, 1)), 0);
  EXPECT_EQ(journalled(data), 1u) << "a write of a copy of the disk crossed the photo's entry out";

  fs::remove_all(made.folder);
  fs::rename(away, made.folder);
  ASSERT_EQ(next_start(data, {"settle"}, output), 0);
  EXPECT_TRUE(test::read_file(made.photo) == test::old_photo())
      << "the photo holds " << fs::file_size(made.photo) << " bytes";
  EXPECT_EQ(journalled(data), 0u);
  EXPECT_TRUE(backups_in(made.folder).empty());
}

// The start takes a photo's lock before its entry, as a writer does: a
// writer that holds the lock when the start comes to the photo settles the
// entry itself and is not held up, and the start, waiting for the lock as
// long as it must, finds the photo settled.
TEST(NextStart, AWriterHoldingThePhotoWhenTheStartComesIsNotHeldUp) {
  const fs::path data = test::scratch_dir("lock first data");
  const fs::path output = test::scratch_dir("lock first output") / "stdout";
  const test::LinkedPhoto made = test::linked_photo("lock first");
  ASSERT_TRUE(cut_short(made.photo, data, Cut::killed, ENOTSUP));

  const int answer = next_start(data, {"write-then-settle", made.photo.string(), made.link.string()}, output);

  EXPECT_EQ(answer, 0) << (answer < 0 ? "the start and the writer waited for each other" : std::strerror(answer));
  EXPECT_TRUE(test::read_file(made.photo) == test::old_photo() + " marked")
      << "the photo holds " << fs::file_size(made.photo) << " bytes";
  EXPECT_EQ(journalled(data), 0u);
}

// What the window shows of a photo cut short is what a write of it would
// do: the look (cut_short_rewrite_of), which changes nothing, answers as
// the write then does, for each way its journal entry can find it.
TEST(NextStart, TheLookAnswersAsTheWriteThenDoes) {
  enum class Meanwhile { nothing, backupGone, backupGoneThePhotoWhole, mountedAnew, mountedAnewBackupGone };
  struct Case {
    const char *name;
    Meanwhile meanwhile;
    bool through_its_other_name;
    int answer;
    // The start, or another Vornel, holds the backup while the photo is
    // looked at, putting it right: a write waits for it and is not refused,
    // so the look is not either. The holder lets go before the write.
    bool backup_held = false;
  };
  const Case cases[] = {
      {"its backup beside it", Meanwhile::nothing, false, 0},
      {"its backup held while it is looked at", Meanwhile::nothing, false, 0, true},
      {"its backup gone, the photo torn", Meanwhile::backupGone, false, EBADE},
      {"its backup gone, the photo torn, through its other name", Meanwhile::backupGone, true, EBADE},
      {"its backup gone, the photo holding its new bytes", Meanwhile::backupGoneThePhotoWhole, false, 0},
      {"on a disk whose numbers do not last, mounted anew", Meanwhile::mountedAnew, false, 0},
      {"on a disk whose numbers do not last, mounted anew, through its other name", Meanwhile::mountedAnew, true, 0},
      {"on a disk whose numbers do not last, mounted anew, its backup gone", Meanwhile::mountedAnewBackupGone, false,
       EBADE},
      {"on a disk whose numbers do not last, mounted anew, its backup gone, through its other name",
       Meanwhile::mountedAnewBackupGone, true, EBADE},
      {"on a disk whose numbers do not last, mounted anew, its backup held while it is looked at",
       Meanwhile::mountedAnew, false, 0, true},
  };
  int row = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const ApartPhoto made = apart_photo("look " + std::to_string(row++));
    const bool apart = c.meanwhile >= Meanwhile::mountedAnew;
    ASSERT_TRUE(cut_short(made.photo, made.data, Cut::killed, ENOTSUP, apart ? made.disk : fs::path()));
    if (c.meanwhile != Meanwhile::nothing && c.meanwhile != Meanwhile::mountedAnew)
      fs::remove(made.folder / backups_in(made.folder).front());
    if (c.meanwhile == Meanwhile::backupGoneThePhotoWhole) test::write_text(made.photo, test::new_photo());
    const std::string before = test::read_file(made.photo);
    const std::string mount = apart ? mounted(made.disk, 2) : std::string();

    const std::string name = (c.through_its_other_name ? made.link : made.photo).string();
    {
      const int holder =
          c.backup_held ? ::open((made.folder / backups_in(made.folder).front()).c_str(), O_RDONLY | O_CLOEXEC) : -1;
      if (c.backup_held) {
        ASSERT_GE(holder, 0) << std::strerror(errno);
        ASSERT_EQ(::flock(holder, LOCK_EX), 0) << std::strerror(errno);
      }
      const int status = next_start(made.data, {"look", name}, made.output, mount);
      if (holder >= 0) ::close(holder);
      ASSERT_EQ(status, 0);
    }
    const int looked = std::stoi(test::read_file(made.output));
    EXPECT_TRUE(test::read_file(made.photo) == before) << "the look changed the photo";
    const int written = next_start(made.data, {"mark", name}, made.output, mount);

    EXPECT_EQ(looked, c.answer) << std::strerror(looked);
    EXPECT_EQ(written, c.answer) << std::strerror(written);
    if (c.backup_held)
      EXPECT_TRUE(test::read_file(made.photo) == test::old_photo() + " marked")
          << "the photo holds " << fs::file_size(made.photo) << " bytes";
  }
}

// Where a file system's numbers do not last, the name a photo's entry gives
// may no longer lead to it by the next start while the photo lives on under
// its other name: that name deleted, renamed, or another file under it, the
// user's or another user's. The photo is found by its bytes, a mix of its
// old and new ones, and put right before a write through its other name,
// or as soon as the look finds it (the look says so, and a reader has it
// put right before reading it); the look answers as the write does. Where
// its backup cannot be had (its folder renamed with it), nothing tells a
// torn file of a size the photo can have from the photo: it is refused, and
// left as it is.
TEST(NextStart, APhotoWhoseRecordedNameLeadsElsewhereIsFoundByItsBytes) {
  enum class Meanwhile { nameDeleted, nameRenamed, nameTakenByTheUser, nameTakenByAnotherUser, folderRenamed };
  enum class Then { written, putRight };
  struct Case {
    const char *name;
    Meanwhile meanwhile;
    int mark_refused;
    int answer;
    Then then = Then::written;
  };
  const Case cases[] = {
      {"its name deleted", Meanwhile::nameDeleted, ENOTSUP, 0},
      {"its name deleted, put right once looked at", Meanwhile::nameDeleted, ENOTSUP, 0, Then::putRight},
      {"its name deleted, the photo marked", Meanwhile::nameDeleted, 0, 0},
      {"its name deleted, the photo marked, put right once looked at", Meanwhile::nameDeleted, 0, 0, Then::putRight},
      {"its name renamed", Meanwhile::nameRenamed, ENOTSUP, 0},
      {"its name given to a file of the user's holding its old bytes", Meanwhile::nameTakenByTheUser, ENOTSUP, 0},
      {"its name given to another user's file holding its old bytes", Meanwhile::nameTakenByAnotherUser, ENOTSUP, 0},
      {"its folder renamed, its backup with it", Meanwhile::folderRenamed, ENOTSUP, EBADE},
      {"its folder renamed, its backup with it, put right once looked at", Meanwhile::folderRenamed, ENOTSUP, EBADE,
       Then::putRight},
  };
  int row = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.meanwhile == Meanwhile::nameTakenByAnotherUser && ::geteuid() != 0) {
      std::printf("skipped a row that needs root: %s\n", c.name);
      continue;
    }
    const ApartPhoto made = apart_photo("name elsewhere " + std::to_string(row++));
    ASSERT_TRUE(cut_short(made.photo, made.data, Cut::killed, c.mark_refused, made.disk));
    const std::string torn = test::read_file(made.link);
    ASSERT_TRUE(torn != test::old_photo() && torn != test::new_photo()) << "the photo is not half written";
    switch (c.meanwhile) {
      case Meanwhile::nameDeleted: fs::remove(made.photo); break;
      case Meanwhile::nameRenamed: fs::rename(made.photo, made.folder / "IMG_0042 kept.JPG"); break;
      case Meanwhile::nameTakenByTheUser:
      case Meanwhile::nameTakenByAnotherUser:
        fs::remove(made.photo);
        // Made a moment later than the photo, as a file put in its place is.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        test::write_text(made.photo, test::old_photo());
        if (c.meanwhile == Meanwhile::nameTakenByAnotherUser) ASSERT_EQ(::chown(made.photo.c_str(), 4242, 4242), 0);
        break;
      case Meanwhile::folderRenamed: fs::rename(made.folder, made.folder.string() + " renamed"); break;
    }
    const std::string named_before = fs::exists(made.photo) ? test::read_file(made.photo) : std::string();
    const std::string mount = mounted(made.disk, 2);

    ASSERT_EQ(next_start(made.data, {"look", made.link.string()}, made.output, mount), 0);
    const std::string looked = test::read_file(made.output);
    EXPECT_TRUE(test::read_file(made.link) == torn) << "the look changed the photo";
    const bool written = c.then == Then::written;
    const int answer = next_start(made.data, {written ? "mark" : "put-right", made.link.string()}, made.output, mount);

    EXPECT_EQ(looked, c.answer == 0 ? "0 put right first\n" : std::to_string(c.answer) + "\n");
    EXPECT_EQ(answer, c.answer) << std::strerror(answer);
    const std::string whole = written ? test::old_photo() + " marked" : test::old_photo();
    EXPECT_TRUE(test::read_file(made.link) == (c.answer == 0 ? whole : torn))
        << "the photo holds " << fs::file_size(made.link) << " bytes";
    if (!named_before.empty()) EXPECT_TRUE(test::read_file(made.photo) == named_before) << "the file under its name";
    EXPECT_EQ(journalled(made.data), c.answer == 0 ? 0u : 1u);
    if (c.answer == 0) {
      EXPECT_TRUE(backups_in(made.folder).empty());
      EXPECT_FALSE(marked(made.link));
    }
  }
}

// Watches folders for what desktop indexers and sync clients act on.
class FolderWatch {
 public:
  FolderWatch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
  ~FolderWatch() { ::close(fd_); }
  FolderWatch(const FolderWatch &) = delete;
  FolderWatch &operator=(const FolderWatch &) = delete;

  void watch(const fs::path &folder, std::uint32_t events) {
    const int watched = ::inotify_add_watch(fd_, folder.c_str(), events);
    ASSERT_GE(watched, 0) << std::strerror(errno);
    folders_[watched] = folder;
  }
  // The events seen since the last call, a line each: the file's path.
  std::string seen() {
    std::string lines;
    alignas(inotify_event) char buffer[1 << 14];
    for (ssize_t got; (got = ::read(fd_, buffer, sizeof buffer)) > 0;)
      for (ssize_t at = 0; at < got;) {
        const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
        lines += (folders_[event->wd] / (event->len > 0 ? event->name : "")).string() + "\n";
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    return lines;
  }

 private:
  int fd_;
  std::map<int, fs::path> folders_;
};

// Looking at a library tells whether each photo was cut short. Opening a
// photo for writing tells everyone watching its folder that it changed, and
// opening whatever a symbolic link names may wait on a pipe or set a device
// going: the look opens nothing for writing and nothing but a regular file,
// whatever the journal and the marks say of it.
TEST(NextStart, TheLookAtPhotosOpensNoneForWritingAndNothingButAFile) {
  CutShortPhoto journalled;
  ASSERT_NO_FATAL_FAILURE(cut_short_photo("look, journalled", Cut::killed, ENOTSUP, journalled));
  CutShortPhoto marked;
  ASSERT_NO_FATAL_FAILURE(cut_short_photo("look, marked", Cut::killed, 0, marked));
  const fs::path folder = journalled.made.folder;
  // Without its backup the journalled photo is refused, which the look can
  // tell only by reading the photo's bytes.
  fs::remove(folder / backups_in(folder).front());
  test::write_text(folder / "IMG_0043.JPG", test::old_photo());
  const fs::path away = test::scratch_dir("look, a pipe");
  ASSERT_EQ(::mkfifo((away / "pipe").c_str(), 0600), 0);
  fs::create_symlink(away / "pipe", folder / "IMG_0044.JPG");
  fs::create_symlink("/dev/null", folder / "IMG_0045.JPG");
  fs::create_symlink(folder / "IMG_0043.JPG", marked.made.folder / "IMG_0043.JPG");
  // An entry of the journal numbered as the pipe, as a file system that
  // numbers its files anew may leave one.
  const fs::path entry = journal_of(journalled.data) / *folder_entries(journal_of(journalled.data)).begin();
  const std::string pipe_entry = entry.filename().string();
  fs::copy_file(entry, journal_of(journalled.data) / (pipe_entry.substr(0, pipe_entry.find('.', 1)) + "." +
                                                      std::to_string(inode_at(away / "pipe")) + ".rewrite"));
  FolderWatch watch;
  for (const fs::path &watched : {folder, journalled.made.other_folder, marked.made.folder, marked.made.other_folder})
    ASSERT_NO_FATAL_FAILURE(watch.watch(watched, IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB));
  ASSERT_NO_FATAL_FAILURE(watch.watch(away, IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE));

  const std::vector<std::pair<fs::path, int>> looks = {
      {journalled.made.photo, EBADE},
      {journalled.made.link, EBADE},
      {folder / "IMG_0043.JPG", 0},
      {marked.made.link, EUCLEAN},
      {marked.made.folder / "IMG_0043.JPG", 0},
      {folder / "IMG_0044.JPG", 0},
      {folder / "IMG_0045.JPG", 0},
  };
  std::vector<std::string> arguments{"look"};
  std::string answers;
  for (const auto &[photo, answer] : looks) {
    arguments.push_back(photo.string());
    answers += std::to_string(answer) + "\n";
  }
  ASSERT_EQ(next_start(journalled.data, arguments, journalled.output), 0);

  EXPECT_EQ(test::read_file(journalled.output), answers);
  EXPECT_EQ(watch.seen(), "") << "the look opened these for writing, or opened what is not a file";
}

// A journal entry is a record that names its photo by a path, which may
// name a pipe or a device by the time the start comes to it: the start
// opens what it names only once it is known to be a regular file, and
// finds the photo by its number all the same.
TEST(NextStart, TheStartOpensNothingAnEntryNamesButAFile) {
  CutShortPhoto cut;
  ASSERT_NO_FATAL_FAILURE(cut_short_photo("start, a pipe", Cut::killed, ENOTSUP, cut));
  const fs::path away = test::scratch_dir("start, a pipe away");
  ASSERT_EQ(::mkfifo((away / "pipe").c_str(), 0600), 0);
  const fs::path entry = journal_of(cut.data) / *folder_entries(journal_of(cut.data)).begin();
  std::string text = test::read_file(entry);
  const std::size_t photo = text.find("photo: ") + std::string_view("photo: ").size();
  text.replace(photo, text.find('\n', photo) - photo, (away / "pipe").string());
  test::write_text(entry, text);
  FolderWatch watch;
  ASSERT_NO_FATAL_FAILURE(watch.watch(away, IN_OPEN | IN_CLOSE_WRITE | IN_CLOSE_NOWRITE));

  ASSERT_EQ(next_start(cut.data, {"settle"}, cut.output), 0);

  EXPECT_EQ(watch.seen(), "") << "the start opened what is not a file";
  // The photo itself is still found by its number beside its backup.
  EXPECT_TRUE(test::read_file(cut.made.photo) == test::old_photo())
      << "the photo holds " << fs::file_size(cut.made.photo) << " bytes";
}

// Where the numbers last, the start finds a photo by its number: renamed
// beside its backup, or its name given to another file meanwhile, the photo
// is put right under the name it has now, and the other file is left alone.
TEST(NextStart, ThePhotoANameNoLongerLeadsToIsFoundByItsNumberAtTheStart) {
  struct Case {
    const char *name;
    bool name_taken;
  };
  const Case cases[] = {{"renamed beside its backup", false}, {"renamed, another file under its name", true}};
  int row = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CutShortPhoto cut;
    ASSERT_NO_FATAL_FAILURE(cut_short_photo("by its number " + std::to_string(row++), Cut::killed, ENOTSUP, cut));
    const fs::path renamed = cut.made.folder / "IMG_0042 kept.JPG";
    fs::rename(cut.made.photo, renamed);
    if (c.name_taken) test::write_text(cut.made.photo, "another photo");

    ASSERT_EQ(next_start(cut.data, {"settle"}, cut.output), 0);

    EXPECT_EQ(test::read_file(cut.output), renamed.string() + "\n");
    EXPECT_TRUE(test::read_file(renamed) == test::old_photo()) << "the photo holds " << fs::file_size(renamed);
    if (c.name_taken) EXPECT_EQ(test::read_file(cut.made.photo), "another photo");
    EXPECT_EQ(journalled(cut.data), 0u);
    EXPECT_TRUE(backups_in(cut.made.folder).empty());
  }
}

// A photo the start could not reach (its folder renamed away) is tried
// again once a library folder comes back in the same run, and put right.
TEST(NextStart, APhotoOutOfReachAtTheStartIsPutRightWhenItsFolderComesBack) {
  CutShortPhoto cut;
  ASSERT_NO_FATAL_FAILURE(cut_short_photo("folder back", Cut::killed, ENOTSUP, cut));
  const fs::path away = cut.made.folder.string() + " away";
  fs::rename(cut.made.folder, away);

  ASSERT_EQ(next_start(cut.data, {"settle-again", away.string(), cut.made.folder.string()}, cut.output), 0);

  EXPECT_EQ(test::read_file(cut.output), fs::absolute(cut.made.photo).string() + "\n");
  EXPECT_TRUE(test::read_file(cut.made.photo) == test::old_photo())
      << "the photo holds " << fs::file_size(cut.made.photo) << " bytes";
  EXPECT_EQ(journalled(cut.data), 0u);
}

// A disk away for good leaves the journal's entries of its photos, as many
// as the marks given on it. Each start tries them all again: in time that
// grows with their number alone, and with a few lines on standard error,
// not one for each.
TEST(NextStart, AHundredThousandEntriesOfADiskAwaySettleWithAFewLinesSaid) {
  constexpr std::size_t entries = 100000;
  const fs::path data = test::scratch_dir("many entries data");
  const fs::path output = test::scratch_dir("many entries output") / "stdout";
  ASSERT_TRUE(test::write_unreachable_entries(data, entries));

  // A folder of the library coming back has the start settle again: what
  // it could not reach the first time is tried again only once its path
  // leads somewhere, and told of once.
  const fs::path elsewhere = test::scratch_dir("many entries, a folder back");
  fs::create_directory(elsewhere / "away");
  testing::internal::CaptureStderr();
  const int started =
      next_start(data, {"settle-again", (elsewhere / "away").string(), (elsewhere / "back").string()}, output);
  const std::string log = testing::internal::GetCapturedStderr();

  ASSERT_EQ(started, 0);
  EXPECT_EQ(test::read_file(output), "");
  EXPECT_EQ(folder_entries(journal_of(data)).size(), entries) << "an entry went while its photo could not be reached";
  EXPECT_LE(std::count(log.begin(), log.end(), '\n'), 4) << log.substr(0, 2000);
  EXPECT_NE(log.find(std::to_string(entries - 3) + " more"), std::string::npos) << log.substr(0, 2000);
}

}  // namespace
}  // namespace vornel::files
