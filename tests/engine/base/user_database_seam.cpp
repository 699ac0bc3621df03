/*
 * Answers lookups of users and groups from a database a test shows, and hands them to the system's
 * own functions while none is shown. Entries and their strings are laid out in the caller's
 * buffer, and ERANGE tells the caller that it is too small. The walk through the users keeps its
 * place in one counter for the whole process, which setpwent and endpwent put back to the start.
 */
#include "user_database_seam.h"

#include <dlfcn.h>
#include <grp.h>
#include <pwd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace vornel::test {

namespace {

// Replaced ones are never freed: another thread may still read one.
std::atomic<const UserDatabase *> shown_database{nullptr};
// Where the walk of the users stands; the process's, as the system's is.
std::atomic<std::size_t> users_walked{0};

template <typename Function>
Function *system_function(const char *name) {
  // RTLD_NEXT looks past this program's own definition; an ordinary lookup could find that one
  // again and call it without end.
  return reinterpret_cast<Function *>(::dlsym(RTLD_NEXT, name));
}

// Lays strings out in a caller's buffer, as the system's calls do.
class EntryBuffer {
 public:
  EntryBuffer(char *start, std::size_t size) : at_(start), left_(size) {}
  // Room for `count` pointers, aligned for them.
  char **pointers(std::size_t count) {
    // Bytes to the next aligned address: with pointers of 8 bytes, an address 5 past a multiple of
    // 8 skips 3, and an aligned one skips (8 - 0) % 8 = 0.
    const std::size_t skip =
        (alignof(char *) - reinterpret_cast<std::uintptr_t>(at_) % alignof(char *)) % alignof(char *);
    if (!take(skip + count * sizeof(char *))) return nullptr;
    // take has already moved past the room, so its start is found by going back.
    return reinterpret_cast<char **>(at_ - count * sizeof(char *));
  }
  char *text(const std::string &text) {
    if (!take(text.size() + 1)) return nullptr;
    char *copy = at_ - text.size() - 1;
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
  }
  bool fits() const { return fits_; }

 private:
  bool take(std::size_t size) {
    // One failure is final: later requests fail too, even small ones that would fit. Callers can
    // therefore lay out a whole entry and ask fits() once at the end.
    if (!fits_ || size > left_) return fits_ = false;
    at_ += size;
    left_ -= size;
    return true;
  }
  char *at_;
  std::size_t left_;
  bool fits_ = true;
};

int shown_user_entry(const ShownUser &user, struct passwd *entry, char *buffer, std::size_t size,
                     struct passwd **result) {
  EntryBuffer room(buffer, size);
  *entry = {};
  entry->pw_name = room.text(user.name);
  entry->pw_passwd = room.text("x");
  entry->pw_uid = user.uid;
  entry->pw_gid = user.group;
  entry->pw_gecos = room.text("");
  entry->pw_dir = room.text("/");
  entry->pw_shell = room.text("/bin/sh");
  *result = room.fits() ? entry : nullptr;
  // For a user named "ann" the strings take 4 + 2 + 1 + 2 + 8 = 17 bytes with their ends; a buffer
  // of 16 gives ERANGE and a null result.
  return room.fits() ? 0 : ERANGE;
}

}  // namespace

void show_user_database(std::optional<UserDatabase> database) {
  static std::vector<std::unique_ptr<UserDatabase>> *const every_database =
      new std::vector<std::unique_ptr<UserDatabase>>;
  // Nothing brings the system's users back, whereas a database with no users is still shown and
  // finds nobody.
  if (!database) {
    shown_database = nullptr;
    return;
  }
  every_database->push_back(std::make_unique<UserDatabase>(std::move(*database)));
  shown_database = every_database->back().get();
}

}  // namespace vornel::test

using vornel::test::shown_database;
using vornel::test::users_walked;

extern "C" {

int getpwuid_r(uid_t uid, struct passwd *entry, char *buffer, size_t size, struct passwd **result) {
  const vornel::test::UserDatabase *database = shown_database.load();
  if (database == nullptr)
    return vornel::test::system_function<decltype(getpwuid_r)>("getpwuid_r")(uid, entry, buffer, size, result);
  *result = nullptr;
  for (const vornel::test::ShownUser &user : database->users)
    if (user.uid == uid) return vornel::test::shown_user_entry(user, entry, buffer, size, result);
  // An unknown user is no error: the answer is 0 with a null result. Of two users with one number,
  // the first is found.
  return 0;
}

int getgrgid_r(gid_t gid, struct group *entry, char *buffer, size_t size, struct group **result) {
  const vornel::test::UserDatabase *database = shown_database.load();
  if (database == nullptr)
    return vornel::test::system_function<decltype(getgrgid_r)>("getgrgid_r")(gid, entry, buffer, size, result);
  *result = nullptr;
  for (const vornel::test::ShownGroup &group : database->groups) {
    if (group.gid != gid) continue;
    vornel::test::EntryBuffer room(buffer, size);
    *entry = {};
    entry->gr_gid = gid;
    // One pointer more than there are members, for the null that ends the list.
    entry->gr_mem = room.pointers(group.members.size() + 1);
    entry->gr_name = room.text("group" + std::to_string(gid));
    entry->gr_passwd = room.text("x");
    // Asking fits() first also keeps the loop off a null gr_mem, which pointers() returns when the
    // list itself did not fit.
    for (std::size_t at = 0; room.fits() && at < group.members.size(); ++at)
      entry->gr_mem[at] = room.text(group.members[at]);
    // Must come before the closing null is written, since gr_mem may be null until this has
    // passed.
    if (!room.fits()) return ERANGE;
    entry->gr_mem[group.members.size()] = nullptr;
    *result = entry;
    return 0;
  }
  return 0;
}

void setpwent() {
  if (shown_database.load() == nullptr) return vornel::test::system_function<decltype(setpwent)>("setpwent")();
  users_walked = 0;
}

void endpwent() {
  if (shown_database.load() == nullptr) return vornel::test::system_function<decltype(endpwent)>("endpwent")();
  users_walked = 0;
}

int getpwent_r(struct passwd *entry, char *buffer, size_t size, struct passwd **result) {
  const vornel::test::UserDatabase *database = shown_database.load();
  if (database == nullptr)
    return vornel::test::system_function<decltype(getpwent_r)>("getpwent_r")(entry, buffer, size, result);
  *result = nullptr;
  const std::size_t at = users_walked++;
  // A database that cannot be walked looks like one at its end, while getpwuid_r still finds its
  // users by number.
  if (!database->walkable || at >= database->users.size()) return ENOENT;
  return vornel::test::shown_user_entry(database->users[at], entry, buffer, size, result);
}

}  // extern "C"
