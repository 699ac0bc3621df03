#include "peer_owner.h"

#include "tcp_socket_lookup.h"

#include <cstdio>
#include <cstring>

namespace vornel::services {

std::optional<uid_t> loopbackPeerOwner(int connection) {
  const std::optional<sockdiag::TcpEnds> ends = sockdiag::tcpEndsOf(connection);
  if (!ends) return std::nullopt;
  const sockdiag::TcpSocketLookup peer = sockdiag::lookupTcpSocket(sockdiag::otherSide(*ends));
  if (peer.result == sockdiag::TcpSocketLookup::Result::Failed)
    std::fprintf(stderr, "vornel-services: the kernel could not be asked who connected (%s): connection refused\n",
                 std::strerror(peer.error));
  // A socket no process holds any more is nobody's, whatever owner the
  // kernel shows for it. One that a process holds counts in every state: a
  // client that sent its request and then shut down its sending side is no
  // longer "established".
  if (peer.result != sockdiag::TcpSocketLookup::Result::Found || peer.socket.inode == 0) return std::nullopt;
  return peer.socket.owner;
}

}  // namespace vornel::services
