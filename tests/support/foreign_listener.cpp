#include "support/foreign_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace vornel::test {
namespace {

constexpr uid_t nobody = 65534;

// The child reports through a pipe, a record at a time: 'P' and the port
// (4 bytes), 'C' for a connection accepted, 'D' with a length (4 bytes) and
// the bytes read, 'E' for a connection ended.
void report(int pipe, char kind, const void *data = nullptr, int size = 0) {
  char record[1 + 4 + 4096];
  record[0] = kind;
  int length = 1;
  if (data) {
    std::memcpy(record + 1, &size, 4);
    std::memcpy(record + 5, data, size_t(size));
    length = 5 + size;
  }
  if (write(pipe, record, size_t(length)) != length) _exit(1);
}

int listenAs(int port, bool dualStack) {
  const int fd = socket(dualStack ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int on = 1;
  const int off = 0;
  // As anyone may: a port left with connections in TIME_WAIT by a service
  // that set SO_REUSEPORT can be taken at once.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
  sockaddr_storage storage{};
  socklen_t size = 0;
  if (dualStack) {
    setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    auto *address = reinterpret_cast<sockaddr_in6 *>(&storage);
    address->sin6_family = AF_INET6;
    address->sin6_addr = in6addr_any;
    address->sin6_port = htons(uint16_t(port));
    size = sizeof *address;
  } else {
    auto *address = reinterpret_cast<sockaddr_in *>(&storage);
    address->sin_family = AF_INET;
    address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address->sin_port = htons(uint16_t(port));
    size = sizeof *address;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (bind(fd, reinterpret_cast<sockaddr *>(&storage), size) == 0 && listen(fd, 16) == 0) return fd;
    usleep(50000);
  }
  close(fd);
  return -1;
}

int portOf(int fd) {
  sockaddr_storage storage{};
  socklen_t size = sizeof storage;
  getsockname(fd, reinterpret_cast<sockaddr *>(&storage), &size);
  return storage.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6 *>(&storage)->sin6_port)
                                       : ntohs(reinterpret_cast<sockaddr_in *>(&storage)->sin_port);
}

[[noreturn]] void serve(int pipe, int port, bool dualStack, ForeignListener::Accepts accepts) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  int listener = -1;
  if (setresgid(nobody, nobody, nobody) == 0 && setresuid(nobody, nobody, nobody) == 0)
    listener = listenAs(port, dualStack);
  const int bound = listener < 0 ? 0 : portOf(listener);
  report(pipe, 'P', &bound, 4);
  if (listener < 0) _exit(1);
  if (accepts == ForeignListener::Accepts::Late)
    usleep(useconds_t(std::chrono::microseconds(ForeignListener::lateAccept).count()));
  pollfd watched[64];
  int count = 1;
  watched[0] = {listener, POLLIN, 0};
  for (;;) {
    if (poll(watched, nfds_t(count), -1) < 0) continue;
    if ((watched[0].revents & POLLIN) && count < 64) {
      const int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection >= 0) {
        report(pipe, 'C');
        watched[count++] = {connection, POLLIN, 0};
      }
    }
    for (int i = 1; i < count; ++i) {
      if (!watched[i].revents) continue;
      char bytes[4096];
      const ssize_t got = read(watched[i].fd, bytes, sizeof bytes);
      if (got > 0) {
        report(pipe, 'D', bytes, int(got));
        continue;
      }
      close(watched[i].fd);
      report(pipe, 'E');
      watched[i--] = watched[--count];
    }
  }
}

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
  child_ = fork();
  if (child_ == 0) {
    close(ends[0]);
    serve(ends[1], port, dualStack, accepts);
  }
  close(ends[1]);
  reports_ = ends[0];
  char kind = 0;
  if (child_ < 0 || !readFully(reports_, &kind, 1) || kind != 'P') return;
  int size = 0;
  if (readFully(reports_, &size, 4) && size == 4) readFully(reports_, &port_, 4);
}

ForeignListener::~ForeignListener() {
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
  drain(0);
  while (ended_ < accepted_ && std::chrono::steady_clock::now() < deadline) drain(100);
  return accepted_;
}

const std::string &ForeignListener::received() {
  settledConnections();
  return received_;
}

}  // namespace vornel::test
