#include "base/backup_key.h"

#include "base/data_folder.h"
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
#include <cstring>
#include <mutex>
#include <optional>
#include <random>
#include <utility>

namespace vornel::files {

namespace {

constexpr const char *key_name = "backup-key";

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
// temporary file is given the folder through its descriptor.
void make_key(int folder, std::string &why) {
  const std::string opened = path_through(folder);
  Temporary temporary;
  BackupKey key{};
  if (!temporary.open(opened, 0600) || !make_private(temporary.fd()) ||
      RAND_bytes(key.data(), static_cast<int>(key.size())) != 1 ||
      !write_all(temporary.fd(), key.data(), key.size(), 0) || ::fsync(temporary.fd()) != 0 ||
      (!temporary.name_as(opened + "/" + key_name) && errno != EEXIST) || ::fsync(folder) != 0)
    why = std::strerror(last_failure());
}

// The user's key from the data folder, made there on first use; nothing,
// with `why` set, when there is none to trust. The folder is judged through
// the descriptor the key is then read or made through, so that the folder
// judged is the one whose key is used.
std::optional<BackupKey> users_key(std::string &why) {
  DataSubfolder folder = open_data_folder();
  const Descriptor opened(folder.fd);
  if (opened.fd < 0) {
    why = std::move(folder.why);
    return std::nullopt;
  }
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

BackupKey backup_key() {
  std::string why;
  if (const std::optional<BackupKey> key = users_key(why)) return *key;
  refuse(data_folder_path(), why);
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
