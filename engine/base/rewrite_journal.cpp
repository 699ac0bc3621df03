#include "base/rewrite_journal.h"

#include "base/backup_key.h"
#include "base/backup_file.h"
#include "base/file_writing.h"
#include "base/private_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string_view>

namespace vornel::files {

namespace {

constexpr const char *journal_name = "rewrites";
// Two paths; a longer entry is none of ours.
constexpr off_t longest_entry = 2 * 4096 + 1;

constexpr std::string_view entry_suffix = ".rewrite";

// An entry is named after its backup, which has a unique name.
std::string entry_name(const std::string &backup) {
  const std::string name = name_in_folder(backup);
  return name.substr(0, name.rfind('.')) + std::string(entry_suffix);
}

// The entry open as `fd`: the photo's path, a NUL, the backup's path.
std::optional<JournalledRewrite> read_entry(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || why_not_private(fd, status) || status.st_size > longest_entry) return std::nullopt;
  std::string text(static_cast<std::size_t>(status.st_size), '\0');
  if (read_some(fd, text.data(), text.size(), 0) != status.st_size) return std::nullopt;
  const std::size_t split = text.find('\0');
  if (split == std::string::npos) return std::nullopt;
  JournalledRewrite rewrite{text.substr(0, split), text.substr(split + 1)};
  if (!rewrite.photo.starts_with('/') || !rewrite.backup.starts_with('/') ||
      rewrite.backup.find('\0') != std::string::npos || !backup_name_matches(name_in_folder(rewrite.backup)))
    return std::nullopt;
  return rewrite;
}

}  // namespace

bool journal_rewrite(const JournalledRewrite &rewrite) {
  const DataSubfolder journal = open_data_subfolder(journal_name);
  if (journal.fd < 0) return true;
  const Descriptor folder(journal.fd);
  const std::string text = rewrite.photo + '\0' + rewrite.backup;
  Temporary entry;
  return entry.open(journal.path, 0600) && make_private(entry.fd()) &&
         write_all(entry.fd(), text.data(), text.size(), 0) && ::fsync(entry.fd()) == 0 &&
         entry.name_as(journal.path + "/" + entry_name(rewrite.backup)) && ::fsync(folder.fd) == 0;
}

void forget_rewrite(const std::string &backup) {
  const DataSubfolder journal = open_data_subfolder(journal_name);
  if (journal.fd < 0) return;
  const Descriptor folder(journal.fd);
  const std::string name = entry_name(backup);
  // Only the entry of that very backup: another with its name is another's.
  const Descriptor entry(::openat(folder.fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  const std::optional<JournalledRewrite> written = entry.fd >= 0 ? read_entry(entry.fd) : std::nullopt;
  if (written && written->backup == backup && ::unlinkat(folder.fd, name.c_str(), 0) == 0) ::fsync(folder.fd);
}

std::vector<JournalledRewrite> journalled_rewrites() {
  std::vector<JournalledRewrite> rewrites;
  const DataSubfolder journal = open_data_subfolder(journal_name);
  if (journal.fd < 0) return rewrites;
  DIR *listing = ::fdopendir(journal.fd);
  if (listing == nullptr) {
    ::close(journal.fd);
    return rewrites;
  }
  while (const dirent *entry = ::readdir(listing)) {
    if (!unique_entry_name_matches(entry->d_name, entry_suffix)) continue;
    const Descriptor file(
        ::openat(::dirfd(listing), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.fd < 0) continue;
    if (std::optional<JournalledRewrite> rewrite = read_entry(file.fd);
        rewrite && entry_name(rewrite->backup) == entry->d_name)
      rewrites.push_back(std::move(*rewrite));
  }
  ::closedir(listing);
  return rewrites;
}

}  // namespace vornel::files
