// The records of the backups of rewrites in place, read and settled into a
// scratch photo. The input is the photo's length (two bytes, low first), its
// bytes, then the backup. Its record is signed anew with a key of the
// target's own before it is read, so that the fuzzer gets past the check into
// the fields; what is read is then taken for a record of the scratch photo
// (its device, inode, owner and birth time, and the hash of the old bytes
// the backup carries), so that settling goes on to compare the photo with
// the old and new bytes and to put them back.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "base/backup_file.h"
#include "base/backup_key.h"
#include "base/backup_record.h"
#include "base/file_writing.h"

namespace {

using namespace vornel::files;

constexpr std::string_view check_label = "check: ";
constexpr std::size_t check_digits = 64;

const BackupKey &fuzz_key() {
  static const BackupKey key = [] {
    BackupKey made{};
    made.fill(0x5a);
    return made;
  }();
  return key;
}

// Where the check of the record `backup` begins with stands, it is made
// anew: the reader's rule, the last line before the first empty one.
void sign_anew(std::string &backup) {
  const std::size_t end = backup.find("\n\n");
  const std::size_t check_line = check_label.size() + check_digits + 1;
  if (end == std::string::npos || end + 1 < check_line) return;
  const std::size_t check_at = end + 1 - check_line;
  backup.replace(check_at + check_label.size(), check_digits,
                 keyed_check(fuzz_key(), std::string_view(backup).substr(0, check_at)));
}

// A folder of the process's own, in memory where it can be: settling
// flushes what it writes. It goes when the process ends.
struct ScratchFolder {
  std::string path;
  ScratchFolder() {
    std::string pattern = (::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/vornel-fuzz-XXXXXX");
    if (::mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~ScratchFolder() {
    if (!path.empty()) ::rmdir(path.c_str());
  }
};

const std::string &scratch_folder() {
  static const ScratchFolder folder;
  return folder.path;
}

int file_with(const std::string &path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd >= 0 && !write_all(fd, bytes.data(), bytes.size(), 0)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void settle(int photo, int backup, const std::string &backup_path) {
  std::optional<ReadBackup> read = read_backup(backup, fuzz_key());
  struct stat status {};
  if (!read || ::fstat(photo, &status) != 0) return;
  const std::optional<BytesHash> old_hash = bytes_hash(backup, read->old_bytes_at);
  if (!old_hash) return;
  read->record.device = status.st_dev;
  read->record.inode = status.st_ino;
  read->record.owner = status.st_uid;
  read->record.born = birth_time(photo);
  read->record.old_hash = *old_hash;
  (void)settle_backup_into(backup_path, backup, *read, photo);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string &folder = scratch_folder();
  if (folder.empty() || size < 2) return 0;
  const std::size_t photo_size = std::min<std::size_t>(data[0] | (data[1] << 8), size - 2);
  const std::string_view input(reinterpret_cast<const char *>(data) + 2, size - 2);
  std::string backup(input.substr(photo_size));
  sign_anew(backup);
  const std::string photo_path = folder + "/photo";
  const std::string backup_path = folder + "/.vornel-0123456789abcdef.backup";
  const Descriptor photo(file_with(photo_path, input.substr(0, photo_size)));
  const Descriptor backup_file(file_with(backup_path, backup));
  if (photo.fd >= 0 && backup_file.fd >= 0) settle(photo.fd, backup_file.fd, backup_path);
  ::unlink(photo_path.c_str());
  ::unlink(backup_path.c_str());
  return 0;
}
