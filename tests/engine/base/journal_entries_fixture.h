#pragma once

// A journal of many rewrites whose photos lie on a disk that is not
// mounted, as a run cut short during a long batch of marks on it leaves:
// entries as the writer writes them (rewrite_journal.h), put straight into
// the data folder, since a writer flushes each and a hundred thousand would
// take minutes.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>

namespace vornel::test {

// The journal folder of the data folder `data`.
inline std::filesystem::path journal_folder(const std::filesystem::path &data) { return data / "Vornel" / "rewrites"; }

// Writes `count` entries into the journal of the data folder `data` (made
// where it is missing), each of a photo in a folder that does not exist;
// false where one could not be written.
inline bool write_unreachable_entries(const std::filesystem::path &data, std::size_t count) {
  namespace fs = std::filesystem;
  const fs::path journal = journal_folder(data);
  fs::create_directories(journal);
  fs::permissions(data / "Vornel", fs::perms::owner_all, fs::perm_options::replace);
  fs::permissions(journal, fs::perms::owner_all, fs::perm_options::replace);
  const std::string hash(64, 'a');
  for (std::size_t at = 0; at < count; ++at) {
    char unique[17];
    std::snprintf(unique, sizeof unique, "%016zu", at);
    const std::string inode = std::to_string(1000 + at);
    const std::string text = "Vornel journal 1\nphoto: /media/away/Photos/IMG_" + std::to_string(at) +
                             ".JPG\ndevice: 2049\nfile system: unknown\ninode: " + inode +
                             "\nowner: " + std::to_string(::geteuid()) +
                             "\nborn: unknown\nmarked: no\nVornel rewrite 1\nold: 3145732 " + hash + "\nnew: 3150832 " +
                             hash + "\nbackup: /media/away/Photos/.vornel-" + unique + ".backup";
    const fs::path entry = journal / (".vornel-" + std::string(unique) + "." + inode + ".rewrite");
    const int fd = ::open(entry.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (fd >= 0) ::close(fd);
    if (!written) return false;
  }
  return true;
}

}  // namespace vornel::test
