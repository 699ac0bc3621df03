#include "loopback_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace vornel::services::test {

// The caller owns the descriptor returned and must close it.
int connectToLoopback(int port, bool mapped) {
  const int fd = socket(mapped ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in v4{};
  sockaddr_in6 v6{};
  v4.sin_family = AF_INET;
  v4.sin_port = htons(uint16_t(port));
  v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  v6.sin6_family = AF_INET6;
  v6.sin6_port = v4.sin_port;
  // Ten zero bytes, two of 0xff, then the four IPv4 bytes: ::ffff:127.0.0.1.
  v6.sin6_addr.s6_addr[10] = v6.sin6_addr.s6_addr[11] = 0xff;
  std::memcpy(&v6.sin6_addr.s6_addr[12], &v4.sin_addr, 4);
  const auto *address = mapped ? reinterpret_cast<const sockaddr *>(&v6) : reinterpret_cast<const sockaddr *>(&v4);
  if (fd >= 0 && connect(fd, address, mapped ? sizeof v6 : sizeof v4) == 0) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

FloodTally floodSignInStarts(int port, const std::string &request, int starts) {
  FloodTally tally;
  for (int i = 0; i < starts; ++i) {
    const int fd = connectToLoopback(port, i % 2 == 1);
    if (fd < 0) continue;
    ++tally.connected;
    // Without a limit, one silent connection would stall the flood; a timeout counts as
    // unanswered, as does a close without data.
    const timeval patience{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char byte;
    if (recv(fd, &byte, 1, 0) > 0) ++tally.answered;
    close(fd);
  }
  return tally;
}

}  // namespace vornel::services::test
