#include "base/file_replacement.h"

#include "support/test_paths.h"

#include <fcntl.h>
#include <grp.h>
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
#include <future>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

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

// Sets a file's access and modification times (not a link's target's)
// `seconds` back.
void set_back_times(const fs::path &path, std::time_t seconds) {
  const struct timespec when[2] = {{::time(nullptr) - seconds, 0}, {::time(nullptr) - seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), when, AT_SYMLINK_NOFOLLOW), 0) << path;
}

constexpr uid_t other_user = 65534;  // nobody
constexpr gid_t other_users_group = 65534;
constexpr gid_t users_group = 100;
constexpr std::time_t a_year = 365 * 24 * 3600;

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

    remove_leftover_temporaries(folder.string(), ::time(nullptr) + c.changedAgo);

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

constexpr const char *access_list_attribute = "system.posix_acl_access";

// An access list as the kernel keeps it in its attribute: a version, then
// entries of a tag, permissions and an id, little-endian.
std::string access_list(std::initializer_list<std::array<std::uint32_t, 3>> entries) {
  std::string list;
  const auto put = [&list](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) list += static_cast<char>((value >> (8 * i)) & 0xff);
  };
  put(2, 4);
  for (const auto &[tag, permissions, id] : entries) {
    put(tag, 2);
    put(permissions, 2);
    put(id, 4);
  }
  return list;
}

constexpr std::uint32_t owner_entry = 0x01, named_user = 0x02, owning_group = 0x04, mask_entry = 0x10,
                        others_entry = 0x20, no_id = 0xffffffff;

void set_attribute(const fs::path &path, const char *name, const std::string &value) {
  ASSERT_EQ(::setxattr(path.c_str(), name, value.data(), value.size(), 0), 0) << name << ": " << std::strerror(errno);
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

TEST(FileReplacement, AWriterThatCannotKeepTheOwnerOrGroupGrantsNobodyMore) {
  if (::geteuid() != 0) GTEST_SKIP() << "a writer of another user needs root to make";
  // Root's photo in a folder everyone may write in; the list's mask lets the
  // owning group write.
  const fs::path folder = test::scratch_dir("foreign writer");
  if (!attributes_and_lists_kept(folder)) GTEST_SKIP() << folder << " keeps no user attributes or access lists";
  fs::permissions(folder, fs::perms::all);
  const fs::path photo = folder / "IMG_0042.JPG";
  write_text(photo, "root's photo");
  give_desktop_attributes(photo, 6);
  ASSERT_EQ(look_of(photo).mode, 0664u);

  // Written by nobody, who may give the file neither root as its owner nor
  // root's group.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(other_users_group, other_users_group, other_users_group) != 0 ||
        ::setresuid(other_user, other_user, other_user) != 0)
      ::_exit(100);
    ::_exit(replace_file(photo.string(), [](int file) { return write_all(file, "nobody's", 8); }));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << std::strerror(WEXITSTATUS(status));

  const FileLook after = look_of(photo);
  EXPECT_EQ(test::read_file(photo), "nobody's");
  EXPECT_EQ(after.owner, other_user);
  EXPECT_EQ(after.group, other_users_group);
  // nobody's group had what everyone had, and only that; so has root's group
  // now, among the others.
  EXPECT_EQ(after.mode, 0644u) << std::oct << after.mode;
  EXPECT_EQ(after.attributes.at("user.xdg.tags"), "holiday,beach");
}

// Quitting without waiting: a replacement that has its new bytes half
// written when the program gives its writes up leaves the photo as it was,
// and so does every one that starts afterwards. The process is given up for
// good, so the test runs in a child of its own.
TEST(FileReplacement, AbandonedReplacementsLeaveEveryFileAsItWas) {
  const fs::path folder = test::scratch_dir("abandoned");
  const fs::path photo = folder / "IMG_0042.JPG";
  write_text(photo, "the photo as it was");

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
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
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the replacement under way went on; 2: a later one was not refused";
  EXPECT_EQ(folder_entries(folder), std::set<std::string>{"IMG_0042.JPG"});
  EXPECT_EQ(test::read_file(photo), "the photo as it was");
}

}  // namespace
}  // namespace vornel::files
