#pragma once

// A seam at the user and group database for the writer's tests: this test
// program defines getpwuid_r, getgrgid_r, setpwent, getpwent_r and endpwent
// itself, so that a test can show the data folder's rule users and groups
// it cannot make (another user whose primary group is the user's, a
// database that cannot be walked whole), with the rule's code as it ships.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace vornel::test {

struct ShownUser {
  std::string name;
  uid_t uid;
  gid_t group;  // the primary one
};

struct ShownGroup {
  gid_t gid;
  std::vector<std::string> members;
};

// A database as the system's would answer: a walk of its users meets them
// in order (or meets nobody, as a source that lists no users does), and a
// group it does not hold is not found.
struct UserDatabase {
  std::vector<ShownUser> users;
  std::vector<ShownGroup> groups;
  bool walkable = true;
};

// Shows `database` in place of the system's until the next call; nothing:
// the system's own.
void show_user_database(std::optional<UserDatabase> database);

}  // namespace vornel::test
