#include "base/backup_key.h"

#include "base/file_writing.h"
#include "base/private_file.h"
#include "base/writer_log.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <random>
#include <utility>

namespace vornel::files {

namespace {

constexpr const char *key_name = "backup-key";

// Where the application keeps its own data, as its toolkit finds it: the
// key must be the one every Vornel of this user reads.
std::string data_folder() {
  const char *data_home = std::getenv("XDG_DATA_HOME");
  if (data_home != nullptr && data_home[0] == '/') return std::string(data_home) + "/Vornel";
  const char *home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/share/Vornel";
  return {};
}

// Makes the folder and those above it that are missing, for the user alone.
bool make_folders(const std::string &folder) {
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string above = folder.substr(0, slash);
    if (::mkdir(above.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

// Why the folder open as `fd` may not hold the key: whoever else may write
// in it could take the key away, and with it every backup signed with it,
// or put theirs in its place. Nothing when it is the user's alone. A folder
// of the user's that others may write in (as a umask of 002 makes the
// application's own folders) is made theirs alone first: only Vornel keeps
// its data there, and nobody else can have put a key of the user's in it.
std::optional<std::string> distrust_folder(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return std::string(std::strerror(errno));
  if (status.st_uid != ::geteuid()) return std::string("its folder is another user's");
  // Under an access list the group bits are its mask, which bounds what its
  // named users and groups may do as well.
  constexpr mode_t others_write = S_IWGRP | S_IWOTH;
  if ((status.st_mode & others_write) != 0 && ::fchmod(fd, status.st_mode & 07777 & ~others_write) != 0)
    return std::string("others may write in its folder");
  return std::nullopt;
}

// Why `folder` could not be opened as a folder of its own (errno set).
std::string unopened_folder(const std::string &folder) {
  const int error = errno;
  struct stat status {};
  if ((error == ENOTDIR || error == ELOOP) && ::lstat(folder.c_str(), &status) == 0)
    return S_ISLNK(status.st_mode) ? "its folder is a symbolic link" : "its folder's name is taken by something else";
  return std::strerror(error);
}

// The data folder, made where it is missing, opened without following a
// symbolic link and judged through that descriptor, so that the folder
// judged is the one whose key is read or made; -1 with `why` set when it
// is not the user's alone.
int open_folder(const std::string &folder, std::string &why) {
  const auto open = [&folder] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); };
  Descriptor opened(open());
  if (opened.fd < 0 && errno == ENOENT && make_folders(folder)) opened.fd = open();
  if (opened.fd < 0) {
    why = unopened_folder(folder);
    return -1;
  }
  if (const std::optional<std::string> wrong = distrust_folder(opened.fd)) {
    why = *wrong;
    return -1;
  }
  return opened.release();
}

// Why the key file open as `fd` is not to be trusted; nothing when it is.
std::optional<std::string> distrust(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return std::string(std::strerror(errno));
  if (const std::optional<const char *> why = why_not_private(fd, status)) return std::string(*why);
  if (status.st_size != static_cast<off_t>(BackupKey().size())) return std::string("it is not a key");
  return std::nullopt;
}

// The key kept in the folder open as `folder`; nothing, with `why` set,
// when there is none to trust (`why` stays empty when there is no file).
std::optional<BackupKey> stored_key(int folder, std::string &why) {
  const Descriptor file(::openat(folder, key_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.fd < 0) {
    if (errno != ENOENT) why = errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
    return std::nullopt;
  }
  if (const std::optional<std::string> wrong = distrust(file.fd)) {
    why = *wrong;
    return std::nullopt;
  }
  BackupKey key{};
  if (read_some(file.fd, key.data(), key.size(), 0) != static_cast<ssize_t>(key.size())) {
    why = "it cannot be read whole";
    return std::nullopt;
  }
  return key;
}

// Makes a new key in the folder open as `folder`, whole and on disk before
// it has its name; a key another Vornel made meanwhile is kept. The writer's
// temporary file is given the folder by its descriptor's name in /proc,
// which leads to the folder opened wherever it has gone since, never to
// whatever now has its name.
void make_key(int folder, std::string &why) {
  const std::string opened = "/proc/self/fd/" + std::to_string(folder);
  Temporary temporary;
  BackupKey key{};
  if (!temporary.open(opened, 0600) || !make_private(temporary.fd()) ||
      RAND_bytes(key.data(), static_cast<int>(key.size())) != 1 ||
      !write_all(temporary.fd(), key.data(), key.size(), 0) || ::fsync(temporary.fd()) != 0 ||
      (!temporary.name_as(opened + "/" + key_name) && errno != EEXIST) || ::fsync(folder) != 0)
    why = std::strerror(last_failure());
}

// The user's key from `folder`, made there on first use; nothing, with
// `why` set, when there is none to trust.
std::optional<BackupKey> users_key(const std::string &folder, std::string &why) {
  if (folder.empty()) {
    why = "there is no home folder";
    return std::nullopt;
  }
  const Descriptor opened(open_folder(folder, why));
  if (opened.fd < 0) return std::nullopt;
  std::optional<BackupKey> key = stored_key(opened.fd, why);
  if (key || !why.empty()) return key;
  make_key(opened.fd, why);
  return why.empty() ? stored_key(opened.fd, why) : std::nullopt;
}

// This process's own key, for when the user's cannot be had.
const BackupKey &run_key() {
  static const BackupKey key = [] {
    BackupKey drawn{};
    if (RAND_bytes(drawn.data(), static_cast<int>(drawn.size())) == 1) return drawn;
    std::random_device device;
    for (unsigned char &byte : drawn) byte = static_cast<unsigned char>(device());
    return drawn;
  }();
  return key;
}

// The first refusal of the run until it is told, and who is to hear it.
struct Refusals {
  std::mutex lock;
  bool refused = false;
  std::optional<KeyRefusal> untold;
  KeyRefusalListener listener;

  // Under the lock.
  void tell() {
    if (!untold || !listener) return;
    std::exchange(listener, {})(*untold);
    untold.reset();
  }
};

// Never destroyed: a writer thread may still look for the key while the
// process exits.
Refusals &refusals() {
  static Refusals *const kept = new Refusals;
  return *kept;
}

void refuse(const std::string &folder, const std::string &why) {
  log_once("the backup key " + folder + "/" + key_name + " is not used (" + why +
           "): a backup this run leaves after a crash will be left for the user to look at");
  Refusals &all = refusals();
  const std::lock_guard<std::mutex> hold(all.lock);
  if (!std::exchange(all.refused, true)) all.untold = KeyRefusal{folder, why};
  all.tell();
}

}  // namespace

DataSubfolder open_data_subfolder(const char *name) {
  DataSubfolder sub;
  const std::string folder = data_folder();
  if (folder.empty()) {
    sub.why = "there is no home folder";
    return sub;
  }
  const Descriptor data(open_folder(folder, sub.why));
  if (data.fd < 0) return sub;
  if (::mkdirat(data.fd, name, 0700) != 0 && errno != EEXIST) {
    sub.why = std::strerror(errno);
    return sub;
  }
  Descriptor opened(::openat(data.fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (opened.fd < 0) {
    sub.why = unopened_folder(folder + "/" + name);
    return sub;
  }
  if (const std::optional<std::string> wrong = distrust_folder(opened.fd)) {
    sub.why = *wrong;
    return sub;
  }
  sub.path = folder + "/" + name;
  sub.fd = opened.release();
  return sub;
}

BackupKey backup_key() {
  const std::string folder = data_folder();
  std::string why;
  if (const std::optional<BackupKey> key = users_key(folder, why)) return *key;
  refuse(folder, why);
  return run_key();
}

void on_key_refused(KeyRefusalListener listener) {
  Refusals &all = refusals();
  const std::lock_guard<std::mutex> hold(all.lock);
  all.listener = std::move(listener);
  all.tell();
}

std::string hex_text(const unsigned char *bytes, std::size_t size) {
  constexpr std::string_view hex_digits = "0123456789abcdef";
  std::string hex;
  for (std::size_t at = 0; at < size; ++at) {
    hex += hex_digits[bytes[at] >> 4];
    hex += hex_digits[bytes[at] & 0xf];
  }
  return hex;
}

std::string keyed_check(const BackupKey &key, std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char *>(text.data()),
           text.size(), digest, &length) == nullptr)
    return {};
  return hex_text(digest, length);
}

bool same_check(std::string_view one, std::string_view other) {
  return one.size() == other.size() && CRYPTO_memcmp(one.data(), other.data(), one.size()) == 0;
}

}  // namespace vornel::files
