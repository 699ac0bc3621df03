#pragma once

#include <sys/types.h>

#include <optional>

namespace vornel::services {

// The user whose process is at the other end of a TCP connection within
// this computer (over loopback): the owner of the peer's own socket, which
// the kernel finds by the connection's addresses, whether the peer
// connected over IPv4 or over IPv6 to an IPv4-mapped address. Nothing when
// no process holds that socket any more, the descriptor is no such
// connection, or the kernel cannot tell.
std::optional<uid_t> loopbackPeerOwner(int connection);

}  // namespace vornel::services
