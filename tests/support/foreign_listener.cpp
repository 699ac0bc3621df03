/*
 * Starts the listener program as a child whose standard output is a pipe back to this object, and
 * turns its reports into a port, connection counts and received bytes. The constructor reads the
 * first report, P with the port; drain() takes the later ones: C for a connection accepted, E for
 * one ended, D for data. The counts therefore move only while settledConnections() or received()
 * runs.
 */
#include "support/foreign_listener.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace vornel::test {
namespace {

// A pipe may hand over fewer bytes than asked for, so this reads on until all have come; end of
// file or an error gives false.
bool readFully(int fd, void *data, size_t size) {
  auto *bytes = static_cast<char *>(data);
  while (size > 0) {
    const ssize_t got = read(fd, bytes, size);
    if (got <= 0) return false;
    bytes += got;
    size -= size_t(got);
  }
  return true;
}

}  // namespace

bool ForeignListener::possible() { return geteuid() == 0; }

ForeignListener::ForeignListener(int port, bool dualStack, Accepts accepts) {
  if (accepts == Accepts::Late) acceptsLateAt_ = std::chrono::steady_clock::now() + lateAccept;
  int ends[2];
  if (!possible() || pipe2(ends, O_CLOEXEC) != 0) return;
  const std::string port_text = std::to_string(port);
  char *const arguments[] = {const_cast<char *>(VORNEL_FOREIGN_LISTENER), const_cast<char *>(port_text.c_str()),
                             const_cast<char *>(dualStack ? "1" : "0"),
                             const_cast<char *>(accepts == Accepts::Late ? "1" : "0"), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  if (posix_spawn(&child_, VORNEL_FOREIGN_LISTENER, &actions, nullptr, arguments, environ) != 0) child_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  // With this copy closed, a child that dies shows as end of file instead of a read that never
  // returns.
  close(ends[1]);
  reports_ = ends[0];
  char kind = 0;
  if (child_ < 0 || !readFully(reports_, &kind, 1) || kind != 'P') return;
  int size = 0;
  if (readFully(reports_, &size, 4) && size == 4) readFully(reports_, &port_, 4);
}

ForeignListener::~ForeignListener() {
  // Only a real pid is signalled: kill() with -1 would reach every process it may.
  if (child_ > 0) {
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
  if (reports_ >= 0) close(reports_);
}

void ForeignListener::drain(int waitMs) {
  pollfd watched{reports_, POLLIN, 0};
  while (reports_ >= 0 && poll(&watched, 1, waitMs) > 0 && (watched.revents & POLLIN)) {
    char kind = 0;
    if (!readFully(reports_, &kind, 1)) return;
    if (kind == 'C') ++accepted_;
    if (kind == 'E') ++ended_;
    if (kind == 'D') {
      int size = 0;
      std::string bytes;
      if (!readFully(reports_, &size, 4)) return;
      bytes.resize(size_t(size));
      if (!readFully(reports_, bytes.data(), bytes.size())) return;
      received_ += bytes;
    }
    waitMs = 0;
  }
}

int ForeignListener::settledConnections() {
  // A moment past a late accept, so that what waited is taken and read.
  if (acceptsLateAt_) std::this_thread::sleep_until(*acceptsLateAt_ + std::chrono::milliseconds(500));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Takes in what is already reported; otherwise 0 < 0 would end the wait at once.
  drain(0);
  while (ended_ < accepted_ && std::chrono::steady_clock::now() < deadline) drain(100);
  return accepted_;
}

const std::string &ForeignListener::received() {
  settledConnections();
  return received_;
}

}  // namespace vornel::test
