/*
 * Reads and replaces small files relative to an open folder, and keeps the anonymous key on top of
 * both: anonKeyIn() returns the stored key or writes a fresh one.
 */
#include "private_files.h"

#include "secrets.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace vornel::services {

std::optional<std::string> readFile(int folder, const std::string &name) {
  const int fd = openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, size_t(got));
  close(fd);
  // A read error midway discards what was gathered, so a part is not taken for the whole.
  if (got < 0) return std::nullopt;
  return text;
}

bool writePrivateFile(int folder, const std::string &name, const std::string &text) {
  const std::string temporary = name + ".new";
  // Clears a leftover of an interrupted write: with O_EXCL the open fails if the name exists.
  unlinkat(folder, temporary.c_str(), 0);
  const int fd = openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // The data is synced before the rename, so the name does not come to stand for contents not yet
  // on disk.
  const bool written = write(fd, text.data(), text.size()) == ssize_t(text.size()) && fsync(fd) == 0;
  close(fd);
  if (!written || renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
    unlinkat(folder, temporary.c_str(), 0);
    return false;
  }
  return true;
}

std::string anonKeyIn(int folder) {
  const std::string name = "anon-key";
  // A key shorter than 32 characters or with a line break is replaced by a new one.
  if (const auto key = readFile(folder, name); key && key->size() >= 32 && key->find('\n') == std::string::npos)
    return *key;
  const std::string key = randomSecret();
  if (!writePrivateFile(folder, name, key)) throw std::runtime_error("cannot write its " + name);
  return key;
}

}  // namespace vornel::services
