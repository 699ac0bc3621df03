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
#include <optional>
#include <random>

namespace vornel::files {

namespace {

constexpr std::string_view key_name = "backup-key";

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

// Why the key file open as `fd` is not to be trusted; nothing when it is.
std::optional<std::string> distrust(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return std::string(std::strerror(errno));
  if (const std::optional<const char *> why = why_not_private(fd, status)) return std::string(*why);
  if (status.st_size != static_cast<off_t>(BackupKey().size())) return std::string("it is not a key");
  return std::nullopt;
}

// The key kept at `path`; nothing, with `why` set, when there is none to
// trust (`why` stays empty when there is no file at all).
std::optional<BackupKey> stored_key(const std::string &path, std::string &why) {
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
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

// Makes a new key at `path`, whole and on disk before it has its name; a
// key another Vornel made meanwhile is kept.
void make_key(const std::string &path, std::string &why) {
  const std::string folder = folder_of(path);
  Temporary temporary;
  BackupKey key{};
  if (!make_folders(folder) || !temporary.open(folder, 0600)) {
    why = std::strerror(errno);
    return;
  }
  if (!make_private(temporary.fd()) || RAND_bytes(key.data(), static_cast<int>(key.size())) != 1 ||
      !write_all(temporary.fd(), key.data(), key.size(), 0) || ::fsync(temporary.fd()) != 0 ||
      (!temporary.name_as(path) && errno != EEXIST) || !sync_folder(folder))
    why = std::strerror(last_failure());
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

}  // namespace

BackupKey backup_key() {
  const std::string folder = data_folder();
  const std::string path = folder + "/" + std::string(key_name);
  std::string why = folder.empty() ? "there is no home folder" : "";
  std::optional<BackupKey> key = folder.empty() ? std::nullopt : stored_key(path, why);
  if (!key && why.empty()) {
    make_key(path, why);
    if (why.empty()) key = stored_key(path, why);
  }
  if (key) return *key;
  log_once("the backup key " + path + " is not used (" + why +
           "): a backup this run leaves after a crash will be left for the user to look at");
  return run_key();
}

std::string keyed_check(const BackupKey &key, std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char *>(text.data()),
           text.size(), digest, &length) == nullptr)
    return {};
  constexpr std::string_view hex_digits = "0123456789abcdef";
  std::string hex;
  for (unsigned int at = 0; at < length; ++at) {
    hex += hex_digits[digest[at] >> 4];
    hex += hex_digits[digest[at] & 0xf];
  }
  return hex;
}

bool same_check(std::string_view one, std::string_view other) {
  return one.size() == other.size() && CRYPTO_memcmp(one.data(), other.data(), one.size()) == 0;
}

}  // namespace vornel::files
