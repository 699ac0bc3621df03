#include "peer_owner.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vornel::services {
namespace {

struct Addresses {
  sockaddr_in local{};
  sockaddr_in peer{};
};

std::optional<Addresses> addressesOf(int connection) {
  Addresses addresses;
  socklen_t size = sizeof addresses.local;
  if (getsockname(connection, reinterpret_cast<sockaddr *>(&addresses.local), &size) != 0 ||
      addresses.local.sin_family != AF_INET)
    return std::nullopt;
  size = sizeof addresses.peer;
  if (getpeername(connection, reinterpret_cast<sockaddr *>(&addresses.peer), &size) != 0 ||
      addresses.peer.sin_family != AF_INET)
    return std::nullopt;
  return addresses;
}

// The kernel's socket diagnostics find one socket by its addresses; reading
// the whole table (/proc/net/tcp) for every connection would cost the more,
// the more connections others hold open. Asked for an IPv4
// connection, the kernel also finds an IPv6 socket connected through an
// IPv4-mapped address.
struct DiagRequest {
  nlmsghdr header;
  inet_diag_req_v2 body;
};

DiagRequest peerSocketRequest(const Addresses &addresses) {
  DiagRequest request{};
  request.header.nlmsg_len = sizeof request;
  request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  request.header.nlmsg_flags = NLM_F_REQUEST;
  request.body.sdiag_family = AF_INET;
  request.body.sdiag_protocol = IPPROTO_TCP;
  request.body.idiag_states = ~0u;
  // The peer's socket: its local end is our peer, its remote end us.
  request.body.id.idiag_sport = addresses.peer.sin_port;
  request.body.id.idiag_dport = addresses.local.sin_port;
  request.body.id.idiag_src[0] = addresses.peer.sin_addr.s_addr;
  request.body.id.idiag_dst[0] = addresses.local.sin_addr.s_addr;
  request.body.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  request.body.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  return request;
}

// The kernel's answer, or nothing when it knows no such socket.
std::optional<inet_diag_msg> askKernel(const DiagRequest &request) {
  alignas(nlmsghdr) char reply[8192];
  ssize_t got = -1;
  const int diag = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (diag >= 0 && sendto(diag, &request, sizeof request, 0, reinterpret_cast<sockaddr *>(&kernel), sizeof kernel) >= 0)
    got = recv(diag, reply, sizeof reply, 0);
  const int failure = errno;
  if (diag >= 0) close(diag);
  if (got < 0) {
    std::fprintf(stderr, "vornel-services: cannot ask the kernel who connected: %s\n", std::strerror(failure));
    return std::nullopt;
  }
  const auto *header = reinterpret_cast<const nlmsghdr *>(reply);
  // Anything else is the kernel's error reply: no such socket.
  if (!NLMSG_OK(header, size_t(got)) || header->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
      header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
    return std::nullopt;
  inet_diag_msg message;
  std::memcpy(&message, NLMSG_DATA(header), sizeof message);
  return message;
}

}  // namespace

std::optional<uid_t> loopbackPeerOwner(int connection) {
  const std::optional<Addresses> addresses = addressesOf(connection);
  if (!addresses) return std::nullopt;
  const std::optional<inet_diag_msg> peer = askKernel(peerSocketRequest(*addresses));
  // Only a connected socket is a process's: one that was closed lingers in
  // the table owned by nobody (uid 0).
  if (!peer || peer->idiag_state != TCP_ESTABLISHED) return std::nullopt;
  return uid_t(peer->idiag_uid);
}

}  // namespace vornel::services
