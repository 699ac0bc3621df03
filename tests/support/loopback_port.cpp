/*
 * Opens a TCP socket on the loopback address at port zero, so that the system picks a free port,
 * then asks the socket which port it got. The caller owns the returned descriptor and must close
 * it.
 */
#include "support/loopback_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vornel::test {

LoopbackPort listenOnLoopback(int backlog, bool ipv6) {
  const int fd = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_storage storage{};
  socklen_t size = 0;
  if (ipv6) {
    auto &address = reinterpret_cast<sockaddr_in6 &>(storage);
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    size = sizeof address;
  } else {
    auto &address = reinterpret_cast<sockaddr_in &>(storage);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    size = sizeof address;
  }
  auto *address = reinterpret_cast<sockaddr *>(&storage);
  // The port in storage is still zero here; getsockname overwrites that storage with the chosen
  // one, so it must follow bind.
  if (fd < 0 || bind(fd, address, size) != 0 || listen(fd, backlog) != 0 || getsockname(fd, address, &size) != 0) {
    if (fd >= 0) close(fd);
    return {};
  }
  const in_port_t port =
      ipv6 ? reinterpret_cast<sockaddr_in6 &>(storage).sin6_port : reinterpret_cast<sockaddr_in &>(storage).sin_port;
  return {fd, ntohs(port)};
}

}  // namespace vornel::test
