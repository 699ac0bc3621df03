// The other user's listener of support/foreign_listener.h, a program of its
// own so that it starts afresh rather than as a copy of a test program that
// has threads. Arguments: the port (0: a free one), 1 to listen on every
// address through one IPv6 socket, 1 to accept late. Reports on its
// standard output.

#include "support/foreign_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

using vornel::test::ForeignListener;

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

[[noreturn]] void serve(int pipe, int port, bool dualStack, bool acceptsLate) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  int listener = -1;
  if (setresgid(nobody, nobody, nobody) == 0 && setresuid(nobody, nobody, nobody) == 0)
    listener = listenAs(port, dualStack);
  const int bound = listener < 0 ? 0 : portOf(listener);
  report(pipe, 'P', &bound, 4);
  if (listener < 0) _exit(1);
  if (acceptsLate) usleep(useconds_t(std::chrono::microseconds(ForeignListener::lateAccept).count()));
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

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4) return 2;
  serve(STDOUT_FILENO, std::atoi(argv[1]), std::strcmp(argv[2], "1") == 0, std::strcmp(argv[3], "1") == 0);
}
