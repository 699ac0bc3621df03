#include "base/data_folder.h"
#include "base/file_replacement.h"
#include "base/rewrite_journal.h"
#include "base/writer_log.h"

#include "access_list_fixture.h"
#include "rewrite_fixture.h"
#include "system_call_seam.h"
#include "support/test_paths.h"
#include "user_database_seam.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <filesystem>
#include <string>
#include <vector>

namespace vornel::files {
namespace {

namespace fs = std::filesystem;
using test::folder_entries;
using test::write_text;

// The data home for as long as it lives, the scratch one after.
class UsingDataHome {
 public:
  explicit UsingDataHome(const fs::path &home) : kept_(std::getenv("XDG_DATA_HOME")) {
    ::setenv("XDG_DATA_HOME", home.c_str(), 1);
  }
  ~UsingDataHome() { ::setenv("XDG_DATA_HOME", kept_.c_str(), 1); }

 private:
  std::string kept_;
};

mode_t folder_mode(const fs::path &path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// Place a folder of the rule stands in the data home: the data home itself
// (above the data folder), the data folder, or a folder in it.
enum class Place { home, data, rewrites, services };
// What it is when the program comes to it.
enum class Standing {
  missing,
  users,
  byAnotherUser,
  groupWritable,
  ownGroupWritable,
  othersMayRead,
  linkToUsersFolder,
  linkToAnotherUsersFolder,
  linkIntoAFolderOthersMayWrite,
  anotherUsersLink,
  stickyOpenFolder,
  // Only the user's own group may write it by its bits, but somebody else
  // may all the same: a named user or group of its access list, another
  // user whose primary group it is, anybody where the users cannot be
  // walked whole.
  namedUserMayWrite,
  namedUserMaskedOut,
  namedGroupMayWrite,
  anothersPrimaryGroup,
  unwalkableUsers,
};

struct RuleCase {
  const char *name;
  Place where;
  Standing made;
  bool used;
};

fs::path place_path(const fs::path &home, Place where) {
  if (where == Place::home) return home;
  if (where == Place::data) return home / "Vornel";
  return home / "Vornel" / (where == Place::rewrites ? "rewrites" : "services");
}

// Makes the folder at `path` as `made` says; the folder a link leads to,
// or the folder itself.
fs::path make_standing(const fs::path &path, Standing made) {
  fs::create_directories(path.parent_path());
  const bool linked = made == Standing::linkToUsersFolder || made == Standing::linkToAnotherUsersFolder ||
                      made == Standing::linkIntoAFolderOthersMayWrite || made == Standing::anotherUsersLink;
  const fs::path folder = linked ? path.parent_path() / "elsewhere" / "folder" : path;
  if (made == Standing::missing) return folder;
  fs::create_directories(folder);
  ::chmod(folder.c_str(), 0700);
  if (linked) fs::create_symlink(folder, path);
  if (made == Standing::byAnotherUser || made == Standing::linkToAnotherUsersFolder)
    EXPECT_EQ(::chown(folder.c_str(), test::other_user, test::other_users_group), 0);
  if (made == Standing::anotherUsersLink)
    EXPECT_EQ(::lchown(path.c_str(), test::other_user, test::other_users_group), 0);
  if (made == Standing::linkIntoAFolderOthersMayWrite) ::chmod(folder.parent_path().c_str(), 0777);
  if (made == Standing::groupWritable || made == Standing::ownGroupWritable) ::chmod(folder.c_str(), 0770);
  // A group others are in: the group that is nobody's.
  if (made == Standing::groupWritable) EXPECT_EQ(::chown(folder.c_str(), ::geteuid(), test::other_users_group), 0);
  if (made == Standing::ownGroupWritable) EXPECT_EQ(::chown(folder.c_str(), ::geteuid(), ::getegid()), 0);
  if (made == Standing::othersMayRead) ::chmod(folder.c_str(), 0755);
  if (made == Standing::stickyOpenFolder) ::chmod(folder.c_str(), 01777);
  namespace acl = test_lists;
  // The kernel takes a list's entries in the order of their tags.
  const std::uint32_t mask = made == Standing::namedUserMaskedOut ? 5 : 7;
  const std::string list = made == Standing::namedGroupMayWrite
                               ? acl::access_list({{acl::owner_entry, 7, acl::no_id},
                                                   {acl::owning_group, 5, acl::no_id},
                                                   {acl::named_group, 7, test::other_users_group},
                                                   {acl::mask_entry, mask, acl::no_id},
                                                   {acl::others_entry, 5, acl::no_id}})
                               : acl::access_list({{acl::owner_entry, 7, acl::no_id},
                                                   {acl::named_user, 7, test::other_user},
                                                   {acl::owning_group, 5, acl::no_id},
                                                   {acl::mask_entry, mask, acl::no_id},
                                                   {acl::others_entry, 5, acl::no_id}});
  if ((made == Standing::namedUserMayWrite || made == Standing::namedUserMaskedOut ||
       made == Standing::namedGroupMayWrite) &&
      ::setxattr(folder.c_str(), "system.posix_acl_access", list.data(), list.size(), 0) != 0)
    ADD_FAILURE() << folder << " takes no access list";
  if (made == Standing::anothersPrimaryGroup || made == Standing::unwalkableUsers) ::chmod(folder.c_str(), 0770);
  return folder;
}

// The users and groups the rule is shown: the user, whose own group lists
// nobody, and the user that is nobody; another whose primary group is the
// user's own, or a database that cannot be walked, where the standing says.
test::UserDatabase database_for(Standing made) {
  test::UserDatabase database{
      {{"ada", ::geteuid(), ::getegid()}, {"nobody", test::other_user, test::other_users_group}},
      {{::getegid(), {"ada"}}, {test::other_users_group, {}}}};
  if (made == Standing::anothersPrimaryGroup) database.users.push_back({"bea", 4242, ::getegid()});
  database.walkable = made != Standing::unwalkableUsers;
  return database;
}

TEST(DataFolder, EveryFolderInItIsTheUsersAloneOrNotUsed) {
  const RuleCase cases[] = {
      {"all missing", Place::data, Standing::missing, true},
      {"a data folder of the user's", Place::data, Standing::users, true},
      {"a data folder its group may write", Place::data, Standing::groupWritable, true},
      {"a data folder others may read", Place::data, Standing::othersMayRead, true},
      {"a data folder made by another user", Place::data, Standing::byAnotherUser, false},
      {"a data folder that is a link to a folder of the user's", Place::data, Standing::linkToUsersFolder, true},
      {"a data folder that is a link to another user's folder", Place::data, Standing::linkToAnotherUsersFolder, false},
      {"a data folder that is a link into a folder others may write", Place::data,
       Standing::linkIntoAFolderOthersMayWrite, false},
      {"a data folder that is another user's link", Place::data, Standing::anotherUsersLink, false},
      {"a data home made by another user", Place::home, Standing::byAnotherUser, false},
      {"a data home a group of others may write", Place::home, Standing::groupWritable, false},
      {"a data home only the user's own group may write", Place::home, Standing::ownGroupWritable, true},
      {"a data home everyone may write, as /tmp", Place::home, Standing::stickyOpenFolder, true},
      {"a data home a named user may write", Place::home, Standing::namedUserMayWrite, false},
      {"a data home whose mask keeps a named user from writing", Place::home, Standing::namedUserMaskedOut, true},
      {"a data home a named group may write", Place::home, Standing::namedGroupMayWrite, false},
      {"a data home of the user's group that is another user's primary group", Place::home,
       Standing::anothersPrimaryGroup, false},
      {"a data home of the user's group where the users cannot be walked", Place::home, Standing::unwalkableUsers,
       false},
      {"a journal made by another user", Place::rewrites, Standing::byAnotherUser, false},
      {"a journal its group may write", Place::rewrites, Standing::groupWritable, true},
      {"a journal that is a link to a folder of the user's", Place::rewrites, Standing::linkToUsersFolder, true},
      {"a journal that is a link to another user's folder", Place::rewrites, Standing::linkToAnotherUsersFolder, false},
      {"a journal that is a link into a folder others may write", Place::rewrites,
       Standing::linkIntoAFolderOthersMayWrite, false},
      {"a service folder made by another user", Place::services, Standing::byAnotherUser, false},
      {"a service folder its group may write", Place::services, Standing::groupWritable, true},
      {"a service folder that is a link to another user's folder", Place::services, Standing::linkToAnotherUsersFolder,
       false},
  };
  int row = 0;
  for (const RuleCase &c : cases) {
    SCOPED_TRACE(c.name);
    const bool others = c.made == Standing::byAnotherUser || c.made == Standing::linkToAnotherUsersFolder ||
                        c.made == Standing::anotherUsersLink || c.made == Standing::groupWritable;
    if (others && ::geteuid() != 0) continue;
    const fs::path home = test::scratch_dir(("rule " + std::to_string(row++)).c_str()) / "data";
    const fs::path folder = make_standing(place_path(home, c.where), c.made);
    const UsingDataHome data_home(home);
    const char *name = c.where == Place::services ? "services" : "rewrites";

    test::show_user_database(database_for(c.made));
    const DataSubfolder opened = open_data_subfolder(name);
    test::show_user_database(std::nullopt);
    if (opened.fd >= 0) ::close(opened.fd);

    EXPECT_EQ(opened.fd >= 0, c.used) << opened.why;
    if (c.used) {
      EXPECT_EQ(opened.path, (home / "Vornel" / name).string());
      EXPECT_EQ(folder_mode(home / "Vornel"), 0700u);
      EXPECT_EQ(folder_mode(home / "Vornel" / name), 0700u);
      continue;
    }
    const fs::path fault = c.where == Place::home                 ? home
                           : c.made == Standing::anotherUsersLink ? place_path(home, c.where)
                                                                  : folder.parent_path();
    EXPECT_NE(opened.why.find(fault.string()), std::string::npos)
        << "the words do not name the folder at fault: " << opened.why;
    if (fs::is_directory(folder)) EXPECT_EQ(folder_entries(folder), std::set<std::string>{}) << "something was made";
  }
}

// Under umask 002 (a group of the user's own may write what they make) the
// data folder and its folders are the user's alone all the same.
TEST(DataFolder, FoldersMadeUnderAnOpenUmaskAreTheUsersAlone) {
  const fs::path home = test::scratch_dir("open umask") / "data";
  const UsingDataHome data_home(home);
  const mode_t kept = ::umask(002);
  const DataSubfolder opened = open_data_subfolder("rewrites");
  ::umask(kept);
  ASSERT_GE(opened.fd, 0) << opened.why;
  ::close(opened.fd);
  EXPECT_EQ(folder_mode(home / "Vornel"), 0700u);
  EXPECT_EQ(folder_mode(home / "Vornel" / "rewrites"), 0700u);
}

// A rewrite in place whose record cannot be kept is refused, in words, and
// changes nothing: one cut short without it would be found by nobody.
TEST(DataFolder, ARewriteInPlaceWhoseJournalIsNotTheUsersIsRefused) {
  struct Case {
    const char *name;
    Standing made;
    bool fault_above;  // the folder at fault: the one the journal is, or the one above it
  };
  const Case cases[] = {
      {"made by another user", Standing::byAnotherUser, false},
      {"a link to another user's folder", Standing::linkToAnotherUsersFolder, false},
      {"a link into a folder others may write", Standing::linkIntoAFolderOthersMayWrite, true},
  };
  int row = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.made != Standing::linkIntoAFolderOthersMayWrite && ::geteuid() != 0) continue;
    const std::string tag = "journal refused " + std::to_string(row++);
    const fs::path home = test::scratch_dir((tag + " home").c_str());
    const fs::path journal = make_standing(home / "Vornel" / "rewrites", c.made);
    const test::LinkedPhoto made = test::linked_photo(tag);
    const UsingDataHome data_home(home);

    testing::internal::CaptureStderr();
    const int answer = replace_file(made.photo.string(), test::contents(test::new_photo()));
    const std::string log = testing::internal::GetCapturedStderr();

    EXPECT_EQ(answer, data_folder_refused) << std::strerror(answer);
    // The journal where the data home places it, and the folder at fault.
    const std::string fault = c.fault_above ? "others may write in " + journal.parent_path().string()
                                            : journal.string() + " is another user’s";
    EXPECT_EQ(refusal_text(answer), "Vornel can’t keep its record of this rewrite in " +
                                        (home / "Vornel" / "rewrites").string() +
                                        ", so it left this file as it was: " + fault +
                                        "; make it a folder of your own that only you may write in (or set "
                                        "XDG_DATA_HOME to one), then try again");
    EXPECT_NE(log.find("the journal of rewrites in place is not kept"), std::string::npos) << log;
    EXPECT_TRUE(test::read_file(made.photo) == test::old_photo());
    EXPECT_EQ(test::inode_at(made.link), test::inode_at(made.photo));
    EXPECT_TRUE(test::backups_in(made.folder).empty());
    EXPECT_FALSE(test::marked(made.photo));
    EXPECT_EQ(folder_entries(journal), std::set<std::string>{});
  }
}

// A rewrite's entry goes into the journal judged, through its descriptor:
// swapped for another folder after it was judged, the entry is named in the
// folder judged, and the one now at its name gets nothing. (The rewrite's
// end looks for the entry in the folder now at the name, so the one judged
// keeps it.)
TEST(DataFolder, AnEntryGoesIntoTheJournalJudgedWhereverItIsMoved) {
  const fs::path home = test::scratch_dir("journal swapped home");
  const fs::path journal = home / "Vornel" / "rewrites";
  const fs::path judged = home / "Vornel" / "judged";
  const test::LinkedPhoto made = test::linked_photo("journal swapped");
  const UsingDataHome data_home(home);
  const DataSubfolder opened = open_data_subfolder("rewrites");
  ASSERT_GE(opened.fd, 0) << opened.why;
  ::close(opened.fd);
  test::set_system_call_hook([&, swapped = false](test::SystemCall call, int, const char *path) mutable {
    if (call != test::SystemCall::link || swapped || !std::string_view(path).ends_with(".rewrite")) return true;
    swapped = true;
    fs::rename(journal, judged);
    fs::create_directory(journal);
    return true;
  });
  const int answer = replace_file(made.photo.string(), test::contents(test::new_photo()));
  test::set_system_call_hook({});

  EXPECT_EQ(answer, 0) << std::strerror(answer);
  EXPECT_TRUE(test::read_file(made.photo) == test::new_photo());
  EXPECT_EQ(folder_entries(journal), std::set<std::string>{});
  const std::set<std::string> entries = folder_entries(judged);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(entries.begin()->ends_with(".rewrite")) << *entries.begin();
}

// What is put aside is never put aside over: a second entry under one name
// goes beside the first.
TEST(DataFolder, EntriesPutAsideUnderOneNameAreAllKept) {
  const fs::path home = test::scratch_dir("aside home");
  const UsingDataHome data_home(home);
  const DataSubfolder opened = open_data_subfolder("rewrites");
  ASSERT_GE(opened.fd, 0) << opened.why;
  ::close(opened.fd);
  const fs::path journal = home / "Vornel" / "rewrites";
  const std::string name = ".vornel-aaaaaaaaaaaaaaaa.1.rewrite";
  testing::internal::CaptureStderr();
  for (const char *text : {"first", "second", "third"}) {
    write_text(journal / name, text);
    put_entry_aside(name, "it is not an entry as Vornel writes them");
  }
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(folder_entries(journal), (std::set<std::string>{name + ".aside", name + ".aside.1", name + ".aside.2"}));
  EXPECT_EQ(test::read_file(journal / (name + ".aside")), "first");
  EXPECT_EQ(test::read_file(journal / (name + ".aside.1")), "second");
  EXPECT_EQ(test::read_file(journal / (name + ".aside.2")), "third");
}

// A line quoting what somebody else put on disk is one line of the
// program's, however that reads: its control bytes escaped, and cut short.
TEST(DataFolder, ALineQuotingForeignBytesIsOneLineOfTheProgramsAndShort) {
  struct Case {
    const char *name;
    std::string text;
    std::string line;
  };
  const std::string long_text = "a mark: " + std::string(60000, 'x') + " end";
  const Case cases[] = {
      {"plain", "a photo at /home/ana/Ünd.jpg", "a photo at /home/ana/Ünd.jpg"},
      {"a planted line", "entry\nVornel: backup: /etc/passwd", "entry\\nVornel: backup: /etc/passwd"},
      {"a terminal's escape", "\x1b[2J\x1b]0;title\a", "\\x1b[2J\\x1b]0;title\\x07"},
      {"a C1 control in UTF-8",
       "\xc2\x9b"
       "2J",
       "\\xc2\\x9b2J"},
      {"binary", std::string("\xff\xfe\0z", 4), "\\xff\\xfe\\x00z"},
      {"a backslash", "a\\nb", "a\\\\nb"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(log_line(c.text), c.line);
  }
  const std::string cut = log_line(long_text);
  EXPECT_LE(cut.size(), 700u);
  EXPECT_TRUE(cut.starts_with("a mark: xxx")) << cut;
  EXPECT_TRUE(cut.ends_with("xxx end")) << cut;
  EXPECT_NE(cut.find("(cut short: "), std::string::npos) << cut;

  // Through a writer's own note: one line on standard error.
  const fs::path home = test::scratch_dir("foreign note home");
  const UsingDataHome data_home(home);
  const fs::path journal = home / "Vornel" / "rewrites";
  const DataSubfolder opened = open_data_subfolder("rewrites");
  ASSERT_GE(opened.fd, 0) << opened.why;
  ::close(opened.fd);
  write_text(journal / "planted", "x");
  testing::internal::CaptureStderr();
  put_entry_aside("planted", "it reads\nVornel: backup: /etc/passwd" + long_text);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_LE(log.size(), 720u);
}

}  // namespace
}  // namespace vornel::files
