#pragma once

namespace vornel::test {

// A socket of this process's listening on 127.0.0.1 (or ::1) at a port the
// system chose; fd is -1 when none could be made.
struct LoopbackPort {
  int fd = -1;
  int port = 0;
};
LoopbackPort listenOnLoopback(int backlog, bool ipv6 = false);

}  // namespace vornel::test
