#include "private_files.h"

#include "secrets.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace vornel::services {

std::optional<std::string> readFile(const std::string &path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, size_t(got));
  close(fd);
  if (got < 0) return std::nullopt;
  return text;
}

bool writePrivateFile(const std::string &path, const std::string &text) {
  const std::string temporary = path + ".new";
  unlink(temporary.c_str());
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool written = write(fd, text.data(), text.size()) == ssize_t(text.size()) && fsync(fd) == 0;
  close(fd);
  if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

std::string anonKeyIn(const std::string &folder) {
  const std::string path = folder + "/anon-key";
  if (const auto key = readFile(path); key && key->size() >= 32 && key->find('\n') == std::string::npos) return *key;
  const std::string key = randomSecret();
  if (!writePrivateFile(path, key)) throw std::runtime_error("cannot write " + path);
  return key;
}

}  // namespace vornel::services
