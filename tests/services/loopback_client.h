#pragma once

// Connections to the service's loopback port, made by the tests and by the
// other user's client they start (other_user_client/).

#include <string>

namespace vornel::services::test {

// A connection to the port on 127.0.0.1, over IPv4 or from an IPv6 socket
// to the IPv4-mapped address; -1 when it fails.
int connectToLoopback(int port, bool mapped);

struct FloodTally {
  int connected = 0;
  int answered = 0;  // connections that got any byte back
};

// Sign-in starts, one connection each, half of them from IPv6 sockets.
FloodTally floodSignInStarts(int port, const std::string &request, int starts);

}  // namespace vornel::services::test
