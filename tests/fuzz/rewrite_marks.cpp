// The marks a rewrite in place leaves on its photo, and the settling the
// next writer of the photo does from them. The input is four parts, each
// but the last after its length (two bytes, low first): the mark's text,
// the photo's bytes, the old bytes of a genuine backup of the photo, and its
// new bytes. An "@" in the mark's text stands for that backup's path. The
// backup is made as the writer makes one (a record of the photo signed with
// the user's key, then the old bytes), so that settling gets past its checks
// to compare the photo with the old and new bytes and put them back. Once
// settled, a photo said to be fit to write must hold the old bytes, the new
// ones, or what a mark of ours says it holds whole: anything else is a
// half-written photo let through.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/backup_key.h"
#include "base/backup_record.h"
#include "base/file_writing.h"
#include "base/leftover_backups.h"
#include "base/rewrite_mark.h"

namespace {

using namespace vornel::files;

constexpr const char *mark_name = "user.vornel.rewrite";

// A folder of the process's own that keeps extended attributes, its data
// folder (the key) beside it. It goes when the process ends.
struct ScratchFolder {
  std::string path;
  ScratchFolder() {
    for (const char *under : {"/dev/shm", "/tmp", "/var/tmp"}) {
      std::string pattern = std::string(under) + "/vornel-marks-XXXXXX";
      if (::mkdtemp(pattern.data()) == nullptr) continue;
      if (::setxattr(pattern.c_str(), "user.vornel.probe", "1", 1, 0) == 0) {
        path = pattern;
        ::setenv("XDG_DATA_HOME", (path + "/data").c_str(), 1);
        return;
      }
      ::rmdir(pattern.c_str());
    }
  }
};

const std::string &scratch_folder() {
  static const ScratchFolder folder;
  return folder.path;
}

// Takes the next part of `input`: its length first, unless it is the last.
std::string_view next_part(std::string_view &input, bool last = false) {
  if (last) return std::exchange(input, {});
  if (input.size() < 2) return std::exchange(input, {});
  const std::size_t length = std::min<std::size_t>(
      static_cast<unsigned char>(input[0]) | static_cast<unsigned char>(input[1]) << 8, input.size() - 2);
  const std::string_view part = input.substr(2, length);
  input.remove_prefix(2 + length);
  return part;
}

int file_with(const std::string &path, std::string_view bytes, mode_t mode) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd >= 0 && (::fchmod(fd, mode) != 0 || !write_all(fd, bytes.data(), bytes.size(), 0))) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// A backup of the photo open as `photo` as the writer makes one, at `path`.
bool make_backup(const std::string &path, int photo, std::string_view old_bytes, std::string_view new_bytes) {
  const std::string fresh_path = scratch_folder() + "/new";
  const Descriptor fresh(file_with(fresh_path, new_bytes, 0600));
  ::unlink(fresh_path.c_str());
  struct stat status {};
  if (fresh.fd < 0 || ::fstat(photo, &status) != 0) return false;
  BackupRecord record;
  record.file_name = "photo";
  record.device = status.st_dev;
  record.inode = status.st_ino;
  record.owner = status.st_uid;
  record.born = birth_time(photo);
  record.old_size = static_cast<off_t>(old_bytes.size());
  record.new_size = static_cast<off_t>(new_bytes.size());
  const std::optional<BlockHashes> blocks = block_hashes(fresh.fd);
  const std::optional<std::uint64_t> past_old = hash_to_block_end(fresh.fd, record.old_size);
  const Descriptor old(file_with(path, old_bytes, 0600));
  const std::optional<BytesHash> old_hash = old.fd >= 0 ? bytes_hash(old.fd, 0) : std::nullopt;
  if (!blocks || !past_old || !old_hash) return false;
  record.new_blocks = blocks->blocks;
  record.new_past_old = *past_old;
  record.old_hash = *old_hash;
  const Descriptor backup(file_with(path, backup_record_text(record, backup_key()) + std::string(old_bytes), 0600));
  return backup.fd >= 0;
}

std::string with_backup_path(std::string_view mark, const std::string &backup) {
  std::string text;
  for (const char c : mark) text += c == '@' ? backup : std::string(1, c);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string &folder = scratch_folder();
  if (folder.empty()) return 0;
  std::string_view input(reinterpret_cast<const char *>(data), size);
  const std::string_view mark_part = next_part(input);
  const std::string_view photo_bytes = next_part(input);
  const std::string_view old_bytes = next_part(input);
  const std::string_view new_bytes = next_part(input, true);
  const std::string photo_path = folder + "/photo";
  const std::string backup_path = folder + "/.vornel-0123456789abcdef.backup";
  const Descriptor photo(file_with(photo_path, photo_bytes, 0644));
  if (photo.fd < 0 || !make_backup(backup_path, photo.fd, old_bytes, new_bytes)) std::abort();
  const std::string mark = with_backup_path(mark_part, backup_path);
  if (::fsetxattr(photo.fd, mark_name, mark.data(), mark.size(), 0) != 0) {
    ::unlink(photo_path.c_str());
    ::unlink(backup_path.c_str());
    return 0;  // longer than the file system takes
  }

  const int answer = settle_cut_short_rewrite(photo.fd, photo_path);

  const std::optional<RewriteMark> parsed = parsed_rewrite_mark(mark);
  if (answer == 0 && parsed) {
    const std::string held = [&photo] {
      std::string bytes;
      char chunk[1 << 12];
      for (ssize_t got; (got = read_some(photo.fd, chunk, sizeof chunk, static_cast<off_t>(bytes.size()))) > 0;)
        bytes.append(chunk, static_cast<std::size_t>(got));
      return bytes;
    }();
    if (held != old_bytes && held != new_bytes && !holds_whole(photo.fd, parsed->old_bytes) &&
        !holds_whole(photo.fd, parsed->new_bytes))
      std::abort();
  }
  ::unlink(photo_path.c_str());
  ::unlink(backup_path.c_str());
  return 0;
}
