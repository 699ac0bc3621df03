/*
 * Runs a separate reader program on an XMP packet and turns its printed lines into a map. One pipe
 * carries the packet to the child's standard input and another brings its standard output back.
 * When the child cannot be started or fed, the text stays empty, which the caller reports the same
 * way as a refused packet.
 */
#include "exiv2_packet_reading.h"

#include "support/test_paths.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace vornel::test {

namespace {

// Ends at end of file or at an error other than an interrupted call, and returns what has arrived
// by then.
std::string readAll(int from) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(from, buffer, sizeof buffer);
    if (got > 0) {
      text.append(buffer, std::size_t(got));
    } else if (got == 0 || errno != EINTR) {
      return text;
    }
  }
}

bool writeAll(int to, const QByteArray &bytes) {
  for (qsizetype at = 0; at < bytes.size();) {
    // write() may take only part of the bytes, so the loop goes on from where it stopped.
    const ssize_t put = ::write(to, bytes.constData() + at, std::size_t(bytes.size() - at));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    at += put;
  }
  return true;
}

// What the reader program prints for the packet; empty when it could not be
// started. It reads all of its input before it prints anything.
std::string readerLines(const QByteArray &packet) {
  int input[2];
  int output[2];
  // O_CLOEXEC keeps the pipes' own descriptors out of the child; the copies made by dup2 stay open
  // there. A child that held input[1] itself would wait forever for the end of its input.
  if (::pipe2(input, O_CLOEXEC) != 0) return {};
  if (::pipe2(output, O_CLOEXEC) != 0) {
    ::close(input[0]);
    ::close(input[1]);
    return {};
  }
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  ::posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  const std::string program = (bin_dir() / "vornel_exiv2_packet_properties").string();
  char *const arguments[] = {const_cast<char *>(program.c_str()), nullptr};
  pid_t child = -1;
  const bool started = ::posix_spawn(&child, program.c_str(), &actions, nullptr, arguments, environ) == 0;
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(input[0]);
  ::close(output[1]);
  std::string lines;
  if (started && writeAll(input[1], packet)) {
    ::close(input[1]);
    // The close above ends the reader's input, which it needs before it prints. -1 keeps the
    // descriptor from being closed again below.
    input[1] = -1;
    lines = readAll(output[0]);
  }
  if (input[1] >= 0) ::close(input[1]);
  ::close(output[0]);
  // Collects the exited child, so that no zombie is left for each packet.
  if (started) ::waitpid(child, nullptr, 0);
  return lines;
}

}  // namespace

std::optional<std::map<std::string, std::string>> exiv2Properties(const QByteArray &packet) {
  const std::string lines = readerLines(packet);
  if (lines.rfind("read\n", 0) != 0) return std::nullopt;
  std::map<std::string, std::string> properties;
  // Starts behind the 5 characters of "read\n". Each line is split at its first tab, so a tab
  // within the value stays part of it.
  for (std::size_t at = 5; at < lines.size();) {
    const std::size_t end = lines.find('\n', at);
    const std::string line = lines.substr(at, end - at);
    const std::size_t tab = line.find('\t');
    properties[line.substr(0, tab)] = line.substr(tab + 1);
    at = end + 1;
  }
  return properties;
}

}  // namespace vornel::test
