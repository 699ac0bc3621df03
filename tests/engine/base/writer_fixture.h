#pragma once

// What the writer's tests share: folders as `ls -a` shows them, files
// written in one call, and work done as another user.

#include "support/fresh_child.h"

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace vornel::test {

inline constexpr uid_t other_user = 65534;  // nobody
inline constexpr gid_t other_users_group = 65534;

// Everything `ls -a` shows but "." and "..".
inline std::set<std::string> folder_entries(const std::filesystem::path &folder) {
  std::set<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

inline void write_text(const std::filesystem::path &path, const std::string &text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A data home of nobody's own, made once a process (by root) in a folder
// everyone may reach, as another user's home is: their Vornel keeps its key
// and journal nowhere else.
inline const std::string &nobodys_data_home() {
  // Never destroyed: it is removed at exit, after the statics go.
  static const std::string *const home = [] {
    char made[] = "/tmp/vornel-nobody-XXXXXX";
    if (::mkdtemp(made) == nullptr || ::chown(made, other_user, other_users_group) != 0) return new std::string();
    std::atexit([] { std::filesystem::remove_all(nobodys_data_home()); });
    return new std::string(made);
  }();
  return *home;
}

// Runs `work` in a child process as nobody, a member of `groups`, with a
// data home of their own; its answer (an errno, below 255), or -1 when it
// could not become nobody or did not end. The child copies no other
// thread's lock (child_status).
inline int as_nobody(const std::vector<gid_t> &groups, const std::function<int()> &work) {
  const std::string &data_home = nobodys_data_home();
  const int status = child_status([&] {
    if (data_home.empty() || ::setenv("XDG_DATA_HOME", data_home.c_str(), 1) != 0 ||
        ::setgroups(groups.size(), groups.data()) != 0 ||
        ::setresgid(other_users_group, other_users_group, other_users_group) != 0 ||
        ::setresuid(other_user, other_user, other_user) != 0)
      ::_exit(255);
    ::_exit(work());
  });
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
  return WEXITSTATUS(status);
}

inline constexpr const char *access_list_attribute = "system.posix_acl_access";

inline void set_attribute(const std::filesystem::path &path, const char *name, const std::string &value) {
  ASSERT_EQ(::setxattr(path.c_str(), name, value.data(), value.size(), 0), 0) << name << ": " << std::strerror(errno);
}

}  // namespace vornel::test
