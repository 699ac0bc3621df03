#include "base/file_replacement.h"

#include "base/backup_file.h"

#include "access_list_fixture.h"
#include "rewrite_fixture.h"
#include "system_call_seam.h"
#include "writer_fixture.h"
#include "support/fresh_child.h"
#include "support/test_paths.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace vornel::files {
namespace {

using namespace test_lists;
using test::access_list_attribute;
using test::as_nobody;
using test::folder_entries;
using test::other_user;
using test::other_users_group;
using test::set_attribute;
using test::SystemCall;
using test::write_text;

namespace fs = std::filesystem;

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

    const int status = test::fresh_child_status([&photo] {
      // Half of a large photo is written when the process is killed.
      replace_file(photo.string(), [](int file) {
        const std::string half(1 << 20, 'n');
        write_all(file, half.data(), half.size());
        ::kill(::getpid(), SIGKILL);
        return true;
      });
      ::_exit(0);
    });
    ASSERT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the writer was not killed mid-write";

    if (c.targetExists) {
      EXPECT_EQ(folder_entries(folder), std::set<std::string>{"IMG_0042.JPG"});
      EXPECT_EQ(test::read_file(photo), "the photo as it was");
    } else {
      EXPECT_TRUE(folder_entries(folder).empty());
    }
  }
}

// Sets a file's access and modification times (not a link's target's)
// `seconds` back from `from`.
void set_back_times(const fs::path &path, std::time_t seconds, std::time_t from = ::time(nullptr)) {
  const struct timespec when[2] = {{from - seconds, 0}, {from - seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), when, AT_SYMLINK_NOFOLLOW), 0) << path;
}

constexpr gid_t users_group = 100;
constexpr std::time_t a_year = 365 * 24 * 3600;
// A moment past, the same for a child started afresh that sets the times again
// (the first of January 2026).
constexpr std::time_t a_fixed_moment = 1'767'225'600;

TEST(FileReplacement, TheSweepRemovesOnlyTheUsersOwnAbandonedLeftovers) {
  enum class Kind { file, lockedFile, othersFile, folder, link };
  struct Case {
    const char *name;
    Kind kind;
    std::time_t changedAgo;   // the status change, which nobody can set back
    std::time_t modifiedAgo;  // what a writer sets back before its rename
    bool removed;
  };
  const Case cases[] = {
      {".vornel-0123456789abcdef.tmp", Kind::file, 7200, 7200, true},         // a killed writer's
      {".vornel-k3j2h4g5f6d7s8a9.tmp", Kind::file, 120, 120, true},           // killed two minutes ago
      {".vornel-abcdefghijklmnop.tmp", Kind::lockedFile, 7200, 7200, false},  // a live writer's
      {".vornel-qrstuvwxyz012345.tmp", Kind::file, 0, 0, false},              // perhaps not locked yet
      {".vornel-m4n5b6v7c8x9z0l1.tmp", Kind::file, 0, a_year, false},         // just written, times set back
      {".vornel-zyxwvutsrqponmlk.tmp", Kind::othersFile, 7200, 7200, false},  // theirs to clean
      {".vornel-0123456789ABCDEF.tmp", Kind::file, 7200, 7200, false},
      {".vornel-0123456789abcde.tmp", Kind::file, 7200, 7200, false},
      {".vornel-0123456789abcdef.tmp~", Kind::file, 7200, 7200, false},
      {"vornel-0123456789abcdef.tmp", Kind::file, 7200, 7200, false},
      {".IMG_0042.JPG.tmp", Kind::file, 7200, 7200, false},
      {".IMG_0042.JPG.1x2y3z.tmp", Kind::file, 7200, 7200, false},
      {".vornel-meta-3F2504E0-4F89-11D3-9A0C-0305E82C3301.jpg", Kind::file, 7200, 7200, false},
      {".vornel-aaaaaaaaaaaaaaaa.tmp", Kind::folder, 7200, 7200, false},
      {".vornel-bbbbbbbbbbbbbbbb.tmp", Kind::link, 7200, 7200, false},
  };
  const bool root = ::geteuid() == 0;
  int row = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.kind == Kind::othersFile && !root) continue;
    // A folder everyone may write in, as a shared one is.
    const fs::path folder = test::scratch_dir(("leftover " + std::to_string(row++)).c_str());
    fs::permissions(folder, fs::perms::all);
    write_text(folder / "IMG_0042.JPG", "the photo");
    const fs::path path = folder / c.name;
    int lock = -1;
    if (c.kind == Kind::folder) fs::create_directory(path);
    if (c.kind == Kind::link) fs::create_symlink("IMG_0042.JPG", path);
    if (c.kind == Kind::file || c.kind == Kind::lockedFile || c.kind == Kind::othersFile)
      write_text(path, "half a photo");
    if (c.kind == Kind::othersFile) ASSERT_EQ(::lchown(path.c_str(), other_user, other_users_group), 0);
    if (c.kind == Kind::lockedFile) {
      lock = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    }
    set_back_times(path, c.modifiedAgo);

    sweep_leftovers(folder.string(), ::time(nullptr) + c.changedAgo);

    const std::set<std::string> left = folder_entries(folder);
    EXPECT_EQ(left.count(c.name) == 0, c.removed);
    EXPECT_EQ(left.count("IMG_0042.JPG"), 1u);
    if (lock >= 0) ::close(lock);
  }
  if (!root) GTEST_SKIP() << "another user's leftover needs root to make";
}

// What the next write does with the folder shows in what it opens.
class FolderOpens {
 public:
  explicit FolderOpens(const fs::path &folder) : watch_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    ::inotify_add_watch(watch_, folder.c_str(), IN_OPEN);
  }
  ~FolderOpens() { ::close(watch_); }
  FolderOpens(const FolderOpens &) = delete;
  FolderOpens &operator=(const FolderOpens &) = delete;

  // The names of the files opened since the last call.
  std::set<std::string> names() {
    std::set<std::string> opened;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = ::read(watch_, buffer, sizeof buffer)) > 0;)
      for (ssize_t at = 0; at < got;) {
        const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
        if (event->len > 0) opened.insert(event->name);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    return opened;
  }

 private:
  int watch_;
};

TEST(FileReplacement, AFolderIsLookedThroughForLeftoversOnceNotAtEveryWrite) {
  const fs::path folder = test::scratch_dir("one sweep");
  const std::string leftover = ".vornel-7f3k9q2m4x8b1z6d.tmp";
  write_text(folder / leftover, "a copy some other writer is still on");
  FolderOpens opens(folder);
  const auto mark = [&folder](const char *photo) {
    return replace_file((folder / photo).string(), [](int file) { return write_all(file, "marked", 6); });
  };

  ASSERT_EQ(mark("IMG_0001.JPG"), 0);
  EXPECT_EQ(opens.names().count(leftover), 1u) << "the first write into the folder looks at its leftovers";
  ASSERT_EQ(mark("IMG_0002.JPG"), 0);
  EXPECT_EQ(opens.names().count(leftover), 0u) << "the next one does not read the folder again";
  EXPECT_EQ(folder_entries(folder), (std::set<std::string>{leftover, "IMG_0001.JPG", "IMG_0002.JPG"}));
}

// A file's owner, group, mode, extended attributes (with the access list) and
// modification time.
struct FileLook {
  uid_t owner = 0;
  gid_t group = 0;
  mode_t mode = 0;
  std::map<std::string, std::string> attributes;
  std::time_t modified = 0;
};

// What a call of the attribute family answers when asked for its size first.
template <typename Call>
std::string attribute_answer(const Call &call) {
  std::string answer(static_cast<std::size_t>(std::max<ssize_t>(call(nullptr, 0), 0)), '\0');
  answer.resize(static_cast<std::size_t>(std::max<ssize_t>(call(answer.data(), answer.size()), 0)));
  return answer;
}

FileLook look_of(const fs::path &path) {
  FileLook look;
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  look.owner = status.st_uid;
  look.group = status.st_gid;
  look.mode = status.st_mode & 07777;
  look.modified = status.st_mtim.tv_sec;
  const std::string names =
      attribute_answer([&path](char *names, std::size_t size) { return ::listxattr(path.c_str(), names, size); });
  for (std::size_t at = 0; at < names.size();) {
    const std::string name = names.c_str() + at;
    at += name.size() + 1;
    look.attributes[name] = attribute_answer(
        [&](char *value, std::size_t size) { return ::getxattr(path.c_str(), name.c_str(), value, size); });
  }
  return look;
}

// The desktop's tags, rating and comment, and an access list that lets one
// more user read (and write, where the mask allows).
void give_desktop_attributes(const fs::path &path, std::uint32_t mask) {
  set_attribute(path, "user.xdg.tags", "holiday,beach");
  set_attribute(path, "user.baloo.rating", "6");
  set_attribute(path, "user.xdg.comment", "Grandma's birthday");
  set_attribute(path, access_list_attribute,
                access_list({{owner_entry, 6, no_id},
                             {named_user, 6, 1234},
                             {owning_group, 4, no_id},
                             {mask_entry, mask, no_id},
                             {others_entry, 4, no_id}}));
}

// Whether files in `folder` can carry user attributes and access lists.
bool attributes_and_lists_kept(const fs::path &folder) {
  const fs::path probe = folder / "probe";
  write_text(probe, "");
  const std::string list = access_list({{owner_entry, 6, no_id}, {owning_group, 4, no_id}, {others_entry, 4, no_id}});
  const bool kept = ::setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0 &&
                    ::setxattr(probe.c_str(), access_list_attribute, list.data(), list.size(), 0) == 0;
  fs::remove(probe);
  return kept;
}

void expect_alike(const FileLook &before, const FileLook &after) {
  EXPECT_EQ(after.owner, before.owner);
  EXPECT_EQ(after.group, before.group);
  EXPECT_EQ(after.mode, before.mode) << std::oct << after.mode << " for " << before.mode;
  EXPECT_EQ(after.attributes, before.attributes);
  EXPECT_EQ(after.modified, before.modified);
}

TEST(FileReplacement, TheNewFileIsLikeTheOneItReplacesInAllButItsBytes) {
  struct Case {
    const char *name;
    bool othersFile;  // nobody's, group users, as root writes it
    bool copy;        // copied beside it rather than replaced
  };
  const Case cases[] = {
      {"the user's own photo", false, false},
      {"another user's photo", true, false},
      {"a copy of the user's own", false, true},
      {"a copy of another user's", true, true},
  };
  const bool root = ::geteuid() == 0;
  const fs::path folder = test::scratch_dir("likeness");
  if (!attributes_and_lists_kept(folder)) GTEST_SKIP() << folder << " keeps no user attributes or access lists";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.othersFile && !root) continue;
    const fs::path photo = folder / (std::string(c.name) + ".jpg");
    write_text(photo, "the photo as it was");
    if (c.othersFile) ASSERT_EQ(::chown(photo.c_str(), other_user, users_group), 0);
    // The mode's group bits are the list's mask: read for the user's own,
    // read and write for the other's.
    give_desktop_attributes(photo, c.othersFile ? 6 : 4);
    set_back_times(photo, a_year);
    const FileLook before = look_of(photo);
    ASSERT_EQ(before.mode, c.othersFile ? 0664u : 0644u) << std::oct << before.mode;

    if (c.copy) {
      const fs::path copy = folder / (std::string(c.name) + " copy.jpg");
      ASSERT_EQ(copy_file(photo.string(), copy.string()), 0);
      expect_alike(before, look_of(copy));
      EXPECT_EQ(test::read_file(copy), "the photo as it was");
    } else {
      ASSERT_EQ(replace_file(
                    photo.string(), [](int file) { return write_all(file, "the marked photo", 16); }, FileTimes::keep),
                0);
      expect_alike(before, look_of(photo));
      EXPECT_EQ(test::read_file(photo), "the marked photo");
    }
  }
  if (!root) GTEST_SKIP() << "another user's photo needs root to make";
}

constexpr gid_t shared_group = 4242;  // a family's or studio's, which nobody may be in

// The attribute only root may read or set: a replacement by another user
// could never carry it over.
constexpr const char *trusted_attribute = "trusted.vornel-test";

TEST(FileReplacement, AnotherUsersPhotoIsRewrittenOnlyWhereTheyMayWriteItAndStaysTheirs) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's photo needs root to make";
  struct Case {
    const char *name;
    mode_t folderMode;  // root's folder, of the shared group
    uid_t owner;
    gid_t group;
    mode_t mode;
    std::uint32_t nobodysListEntry;  // 0: no access list
    bool member;                     // nobody is in the shared group
    int answer;
  };
  constexpr uid_t root = 0;
  const Case cases[] = {
      // Refused as the file's, with the photo as it was.
      {"read only, in an open folder", 0777, root, root, 0644, 0, true, EACCES},
      {"read only, in a shared folder", 02775, root, shared_group, 0644, 0, true, EACCES},
      {"readable through the group", 02775, root, shared_group, 0640, 0, true, EACCES},
      {"read only for everyone", 0777, other_user, root, 0444, 0, true, EACCES},
      {"nobody's own, read only", 0777, other_user, other_users_group, 0444, 0, true, EACCES},
      {"read only through an access list", 0777, root, root, 0600, 4, true, EACCES},
      // Refused as the folder's.
      {"writable, in a folder nobody may write", 0755, root, shared_group, 0666, 0, true, EPERM},
      // Rewritten, and still its owner's, in its group.
      {"writable through the group, in an open folder", 0777, root, shared_group, 0664, 0, true, 0},
      {"writable through the group, in a shared folder", 02775, root, shared_group, 0664, 0, true, 0},
      {"writable through an access list", 0777, root, root, 0600, 6, true, 0},
      {"nobody's own, of a group nobody left", 0777, other_user, shared_group, 0664, 0, false, 0},
  };
  int row = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = test::scratch_dir(("another user's " + std::to_string(row++)).c_str());
    ASSERT_EQ(::chown(folder.c_str(), root, shared_group), 0);
    ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
    const bool lists = attributes_and_lists_kept(folder);
    const fs::path photo = folder / "IMG_0042.JPG";
    write_text(photo, "A's photo");
    ASSERT_EQ(::chown(photo.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(::chmod(photo.c_str(), c.mode), 0);
    if (lists) {
      set_attribute(photo, "user.xdg.tags", "holiday,beach");
      set_attribute(photo, trusted_attribute, "root's");
    }
    if (lists && c.nobodysListEntry != 0)
      set_attribute(photo, access_list_attribute,
                    access_list({{owner_entry, (c.mode >> 6) & 7, no_id},
                                 {named_user, c.nobodysListEntry, other_user},
                                 {owning_group, (c.mode >> 3) & 7, no_id},
                                 {mask_entry, 6, no_id},
                                 {others_entry, c.mode & 7, no_id}}));
    if (c.nobodysListEntry != 0 && !lists) continue;
    set_back_times(photo, a_year, a_fixed_moment);
    const FileLook before = look_of(photo);
    const std::vector<gid_t> groups = c.member ? std::vector<gid_t>{shared_group} : std::vector<gid_t>{};

    // Asked to keep the times, as a mark is.
    const int answer = as_nobody(groups, [&photo] {
      return replace_file(
          photo.string(), [](int file) { return write_all(file, "marked by B", 11); }, FileTimes::keep);
    });

    EXPECT_EQ(answer, c.answer) << std::strerror(answer);
    FileLook after = look_of(photo);
    // Only a file's owner may set its times: another user's rewrite in place
    // gives it the time of the write.
    if (answer == 0 && c.owner != other_user) {
      EXPECT_GT(after.modified, before.modified + a_year / 2) << "the time the photo was rewritten";
      after.modified = before.modified;
    }
    expect_alike(before, after);
    EXPECT_EQ(test::read_file(photo), c.answer == 0 ? "marked by B" : "A's photo");
    EXPECT_EQ(folder_entries(folder), std::set<std::string>{"IMG_0042.JPG"});
  }
}

// Sets or clears an inode flag (immutable, append-only) on the file at
// `path`; false where the file system or the process may not.
bool set_inode_flag(const fs::path &path, int flag, bool on) {
  const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  int flags = 0;
  const bool set = file >= 0 && ::ioctl(file, FS_IOC_GETFLAGS, &flags) == 0 &&
                   (flags = on ? flags | flag : flags & ~flag, ::ioctl(file, FS_IOC_SETFLAGS, &flags) == 0);
  if (file >= 0) ::close(file);
  return set;
}

TEST(FileReplacement, ARefusalIsTheFilesWhereTheFileIsTheCauseAndALongNameIsNone) {
  struct Case {
    const char *name;
    int flag;         // FS_IMMUTABLE_FL, FS_APPEND_FL or none
    bool hardLinked;  // rewritten in place
    std::size_t nameLength;
    int answer;
  };
  const Case cases[] = {
      {"an immutable photo", FS_IMMUTABLE_FL, false, 12, EACCES},
      {"an immutable hard-linked photo", FS_IMMUTABLE_FL, true, 12, EACCES},
      {"an append-only photo", FS_APPEND_FL, false, 12, EACCES},
      {"an append-only hard-linked photo", FS_APPEND_FL, true, 12, EACCES},
      {"a hard-linked photo with a name of 241 bytes", 0, true, 241, 0},
      {"a hard-linked photo with a name of 255 bytes", 0, true, 255, 0},
  };
  int row = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = test::scratch_dir(("refusal " + std::to_string(row++)).c_str());
    const fs::path photo = folder / (std::string(c.nameLength - 4, 'p') + ".JPG");
    write_text(photo, "the photo as it was");
    if (c.hardLinked) fs::create_hard_link(photo, folder / "link.jpg");
    if (c.flag != 0 && !set_inode_flag(photo, c.flag, true)) {
      std::cout << "skipped: the file system or the process sets no such attribute\n";
      continue;
    }

    const int answer = replace_file(photo.string(), [](int file) { return write_all(file, "marked", 6); });

    if (c.flag != 0) set_inode_flag(photo, c.flag, false);
    EXPECT_EQ(answer, c.answer) << std::strerror(answer);
    if (c.answer == EACCES) EXPECT_EQ(refusal_text(answer), "Vornel isn’t allowed to write this file");
    EXPECT_EQ(test::read_file(photo), c.answer == 0 ? "marked" : "the photo as it was");
    EXPECT_EQ(folder_entries(folder).size(), c.hardLinked ? 2u : 1u);
  }
}

TEST(FileReplacement, AHardLinkedPhotoShowsTheNewBytesUnderEveryName) {
  const fs::path folder = test::scratch_dir("hard links");
  const fs::path photo = folder / "IMG_0042.JPG";
  const fs::path other = folder / "Best of 2026.jpg";
  write_text(photo, "the photo as it was");
  fs::create_hard_link(photo, other);
  const fs::path elsewhere = test::scratch_dir("hard links elsewhere") / "IMG_0042.JPG";
  fs::create_hard_link(photo, elsewhere);
  struct stat before {};
  ASSERT_EQ(::stat(photo.c_str(), &before), 0);

  ASSERT_EQ(replace_file(photo.string(), [](int file) { return write_all(file, "marked", 6); }), 0);

  for (const fs::path &name : {photo, other, elsewhere}) {
    SCOPED_TRACE(name);
    struct stat after {};
    ASSERT_EQ(::stat(name.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 3u);
    EXPECT_EQ(test::read_file(name), "marked");
  }
  EXPECT_EQ(folder_entries(folder), (std::set<std::string>{"IMG_0042.JPG", "Best of 2026.jpg"}));
}

// Writes `bytes` over the photo again and again until the process kills
// itself at a random moment, anywhere in a write or between two: a few
// milliseconds after it starts, or, for a photo rewritten in place, at a
// random one of the first system calls the writer makes once its first
// write into the photo itself (once its backup is there) has gone in, so
// that however slowly the machine runs the kill falls in the rewrite or
// just after it.
[[noreturn]] void write_until_killed(const fs::path &photo, const std::string &bytes, bool inPlace) {
  if (inPlace) {
    std::mt19937 random(std::random_device{}());
    const int kill_at = std::uniform_int_distribution<int>(1, 8)(random);
    auto calls = std::make_shared<std::atomic<int>>(0);
    test::set_system_call_hook([inode = test::inode_at(photo), kill_at, calls](SystemCall call, int fd, const char *) {
      if (*calls == 0 && (call != SystemCall::pwrite || test::status_of_fd(fd).st_ino != inode)) return true;
      if (++*calls > kill_at) ::kill(::getpid(), SIGKILL);
      return true;
    });
  } else {
    std::thread([] {
      std::mt19937 random(std::random_device{}());
      std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(1000, 20000)(random)));
      ::kill(::getpid(), SIGKILL);
    }).detach();
  }
  for (;;) replace_file(photo.string(), [&bytes](int file) { return write_all(file, bytes.data(), bytes.size()); });
}

// Rounds of a writer of `new_bytes` over the photo killed at a random moment,
// each followed by what the next start does (the sweep: a killed rewrite's
// backup goes back in). Answers 0, or what went wrong first: 1 a writer
// that did not die, 2 a photo left neither old nor new, 3 a name left or
// lost, 4 no kill during a rewrite in place. Each writer is a copy of this
// process, which must have no threads.
int first_loss_in_killed_rounds(const fs::path &photo, const std::string &old_bytes, const std::string &new_bytes,
                                bool inPlace) {
  const fs::path folder = photo.parent_path();
  const fs::path link = folder / "link.jpg";
  const std::set<std::string> names =
      inPlace ? std::set<std::string>{photo.filename(), link.filename()} : std::set<std::string>{photo.filename()};
  int killedMidRewrite = 0;
  for (int round = 0; round < 10; ++round) {
    write_text(photo, old_bytes);
    if (inPlace && !fs::exists(link)) fs::create_hard_link(photo, link);
    const pid_t writer = ::fork();
    if (writer == 0) write_until_killed(photo, new_bytes, inPlace);
    int status = 0;
    if (writer < 0 || ::waitpid(writer, &status, 0) != writer || !WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)
      return 1;
    if (!test::backups_in(folder).empty()) ++killedMidRewrite;
    sweep_leftovers(folder.string(), ::time(nullptr) + 120);
    const std::string left = test::read_file(photo);
    if (left != old_bytes && left != new_bytes) return 2;
    if (folder_entries(folder) != names) return 3;
  }
  return inPlace && killedMidRewrite == 0 ? 4 : 0;
}

TEST(FileReplacement, KillsDuringEitherWayOfWritingLoseNothing) {
  struct Case {
    const char *name;
    bool hardLinked;  // rewritten in place
  };
  constexpr std::size_t size = 3 << 20;  // a few chunks of a rewrite in place
  const std::string old_bytes = "old " + std::string(size, 'o');
  const std::string new_bytes = "new " + std::string(size + 4096, 'n');
  for (const Case &c : {Case{"renamed over", false}, Case{"rewritten in place", true}}) {
    SCOPED_TRACE(c.name);
    const fs::path photo = test::scratch_dir(c.name) / "IMG_0042.JPG";
    // A case's rounds run in one child started afresh: a child for each
    // round would run every round before it again first.
    const int status = test::fresh_child_status(
        [&] { ::_exit(first_loss_in_killed_rounds(photo, old_bytes, new_bytes, c.hardLinked)); });
    ASSERT_TRUE(status != -1 && WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a writer did not die; 2: a photo was left neither old nor new; 3: a "
                                         "name was left or lost; 4: no kill came during a rewrite in place";
  }
}

// Quitting without waiting: a replacement that has its new bytes half
// written when the program gives its writes up leaves the photo as it was,
// and so does every one that starts afterwards. The process is given up for
// good, so the test runs in a child of its own.
TEST(FileReplacement, AbandonedReplacementsLeaveEveryFileAsItWas) {
  const fs::path folder = test::scratch_dir("abandoned");
  const fs::path photo = folder / "IMG_0042.JPG";
  write_text(photo, "the photo as it was");

  const int status = test::fresh_child_status([&folder, &photo] {
    std::promise<void> writing;
    std::promise<void> abandoned;
    std::thread writer([&] {
      const int answer = replace_file(photo.string(), [&](int file) {
        write_all(file, "marked", 6);
        writing.set_value();
        abandoned.get_future().wait();
        return true;
      });
      if (answer != ECANCELED) ::_exit(1);
    });
    writing.get_future().wait();
    abandon_replacements();
    abandoned.set_value();
    writer.join();
    const int later =
        replace_file((folder / "IMG_0043.JPG").string(), [](int file) { return write_all(file, "new", 3); });
    ::_exit(later == ECANCELED ? 0 : 2);
  });
  ASSERT_TRUE(status != -1 && WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the replacement under way went on; 2: a later one was not refused";
  EXPECT_EQ(folder_entries(folder), std::set<std::string>{"IMG_0042.JPG"});
  EXPECT_EQ(test::read_file(photo), "the photo as it was");
}

// Quitting without waiting while a photo is being rewritten in place: its
// writer, which had put new bytes into part of it, puts its old bytes back
// and removes its backup.
TEST(FileReplacement, AbandoningPutsTheOldBytesBackIntoAPhotoRewrittenInPlace) {
  const fs::path folder = test::scratch_dir("abandoned in place");
  const fs::path photo = folder / "IMG_0042.JPG";
  const std::string old_bytes(4 << 20, 'o');
  write_text(photo, old_bytes);
  fs::create_hard_link(photo, folder / "link.jpg");

  const int status = test::fresh_child_status([&folder, &photo, &old_bytes] {
    // Many chunks, so that the writer is still at it when the first shows.
    const std::string new_bytes(48 << 20, 'n');
    std::promise<int> answered;
    std::thread writer([&] {
      answered.set_value(
          replace_file(photo.string(), [&](int file) { return write_all(file, new_bytes.data(), new_bytes.size()); }));
    });
    const int file = ::open(photo.c_str(), O_RDONLY | O_CLOEXEC);
    char first = 'o';
    while (first == 'o') ::pread(file, &first, 1, 0);
    abandon_replacements();
    writer.join();
    const std::string left = test::read_file(photo);
    const bool backup_left = folder_entries(folder).size() != 2;
    const int answer = answered.get_future().get();
    if (answer != ECANCELED) ::_exit(1);
    ::_exit(left == old_bytes && !backup_left ? 0 : 2);
  });
  ASSERT_TRUE(status != -1 && WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "1: the rewrite went on; 2: the photo or its backup was left as the writer had it";
  EXPECT_EQ(folder_entries(folder), (std::set<std::string>{"IMG_0042.JPG", "link.jpg"}));
  EXPECT_EQ(test::read_file(photo), old_bytes);
}

// Where the folder takes no unnamed file: the new bytes of a photo only its
// owner may read are in a file only its owner may read from the moment it
// exists, never one opened wider first and narrowed after.
TEST(FileReplacement, ANamedTemporaryIsTheWritersAloneFromItsCreation) {
  const fs::path folder = test::scratch_dir("named temporary");
  const fs::path photo = folder / "IMG_0042.JPG";
  write_text(photo, "a private photo");
  fs::permissions(photo, fs::perms::owner_read | fs::perms::owner_write);
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(::inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_ATTRIB), 0);
  ::setenv("VORNEL_NAMED_TEMPORARIES", "1", 1);
  std::vector<std::string> seen;  // the events on our temporary, as they came
  mode_t mode = 0;
  const int answer = replace_file(photo.string(), [&](int file) {
    alignas(inotify_event) char buffer[4096];
    for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;)
      for (ssize_t at = 0; at < got;) {
        const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
        if (event->len > 0 && temporary_name_matches(event->name))
          seen.push_back((event->mask & IN_CREATE) != 0 ? "created" : "changed");
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    struct stat status {};
    ::fstat(file, &status);
    mode = status.st_mode & 07777;
    return write_all(file, "marked", 6);
  });
  ::unsetenv("VORNEL_NAMED_TEMPORARIES");
  ::close(watch);
  ASSERT_EQ(answer, 0);
  EXPECT_EQ(seen, std::vector<std::string>{"created"}) << "the temporary was not created as it is";
  EXPECT_EQ(mode, 0600u) << std::oct << mode;
  EXPECT_EQ(look_of(photo).mode, 0600u);
  EXPECT_EQ(folder_entries(folder), std::set<std::string>{"IMG_0042.JPG"});
}

// What `write` answers while another process holds a write lease on `file`,
// which any other open breaks; -1 when no lease could be taken. Both run in
// a child started afresh, the holder a copy of it, which has no threads.
int answer_while_leased(const fs::path &file, const std::function<int()> &write) {
  const int status = test::fresh_child_status([&file, &write] {
    int holder[2];
    if (::pipe(holder) != 0) ::_exit(255);
    const pid_t child = ::fork();
    if (child == 0) {
      // Told of the break by a signal it ignores, it holds on until killed.
      ::signal(SIGIO, SIG_IGN);
      const int leased = ::open(file.c_str(), O_RDWR);
      ::write(holder[1], ::fcntl(leased, F_SETLEASE, F_WRLCK) == 0 ? "y" : "n", 1);
      ::pause();
      ::_exit(0);
    }
    char leased = 'n';
    const bool held = child > 0 && ::read(holder[0], &leased, 1) == 1 && leased == 'y';
    const int answer = held ? write() : 255;
    if (child > 0) ::kill(child, SIGKILL);
    if (child > 0) ::waitpid(child, nullptr, 0);
    ::_exit(answer);
  });
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) != 255 ? WEXITSTATUS(status) : -1;
}

// A file whose attributes and access list cannot be read for any reason but
// permission is not replaced by one without them, and a copy takes no name
// a file already holds.
TEST(FileReplacement, AFileThatCannotBeReadAsItIsIsLeftAsItWas) {
  enum class Kind { leased, linkedTooDeep, copiedOver };
  struct Case {
    const char *name;
    Kind kind;
    int answer;
  };
  const Case cases[] = {
      {"a file another program holds a lease on", Kind::leased, EWOULDBLOCK},
      {"a chain of links too long to follow", Kind::linkedTooDeep, ELOOP},
      {"a copy onto an existing file", Kind::copiedOver, EEXIST},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = test::scratch_dir(c.name);
    const fs::path photo = folder / "IMG_0042.JPG";
    write_text(photo, "the photo as it was");
    const bool attributes = ::setxattr(photo.c_str(), "user.xdg.tags", "beach", 5, 0) == 0;
    fs::path written = photo;
    if (c.kind == Kind::linkedTooDeep) {
      fs::path previous = photo;
      for (int link = 0; link < 45; ++link) {
        written = folder / ("link " + std::to_string(link));
        fs::create_symlink(previous.filename(), written);
        previous = written;
      }
    }
    const fs::path source = folder / "source.jpg";
    write_text(source, "another photo");
    const auto write = [&] {
      return c.kind == Kind::copiedOver
                 ? copy_file(source.string(), written.string())
                 : replace_file(written.string(), [](int file) { return write_all(file, "marked", 6); });
    };
    const int answer = c.kind == Kind::leased ? answer_while_leased(photo, write) : write();
    ASSERT_NE(answer, -1) << "no lease could be taken";
    EXPECT_EQ(answer, c.answer) << std::strerror(answer);
    EXPECT_EQ(test::read_file(photo), "the photo as it was");
    if (attributes) EXPECT_EQ(look_of(photo).attributes.count("user.xdg.tags"), 1u);
    for (const std::string &name : folder_entries(folder)) EXPECT_FALSE(temporary_name_matches(name)) << name;
  }
}

}  // namespace
}  // namespace vornel::files
