#include "tcp_socket_lookup.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace vornel::sockdiag {
namespace {

using Words = std::array<__be32, 4>;

// An address as the kernel's socket ids hold it: four words in network
// order, an IPv4 address in the first.
Words wordsOf(const sockaddr_storage &end) {
  Words words{};
  if (end.ss_family == AF_INET) {
    words[0] = reinterpret_cast<const sockaddr_in &>(end).sin_addr.s_addr;
  } else {
    std::memcpy(words.data(), &reinterpret_cast<const sockaddr_in6 &>(end).sin6_addr, sizeof words);
  }
  return words;
}

__be16 portOf(const sockaddr_storage &end) {
  return end.ss_family == AF_INET ? reinterpret_cast<const sockaddr_in &>(end).sin_port
                                  : reinterpret_cast<const sockaddr_in6 &>(end).sin6_port;
}

// IPv4 addresses as IPv6 ones (::ffff:a.b.c.d), which is how an IPv6
// socket shows an IPv4 connection, so that both compare.
Words comparable(int family, const __be32 *address) {
  if (family != AF_INET) return {address[0], address[1], address[2], address[3]};
  return {0, 0, htonl(0xffff), address[0]};
}

bool isIp(const sockaddr_storage &end) { return end.ss_family == AF_INET || end.ss_family == AF_INET6; }

struct DiagRequest {
  nlmsghdr header;
  inet_diag_req_v2 body;
};

constexpr __u32 requestSequence = 1;
constexpr __u32 probeSequence = 2;

DiagRequest requestFor(const TcpEnds &ends) {
  DiagRequest request{};
  request.header.nlmsg_len = sizeof request;
  request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  request.header.nlmsg_flags = NLM_F_REQUEST;
  request.header.nlmsg_seq = requestSequence;
  request.body.sdiag_family = __u8(ends.local.ss_family);
  request.body.sdiag_protocol = IPPROTO_TCP;
  request.body.idiag_states = ~0u;
  request.body.id.idiag_sport = portOf(ends.local);
  request.body.id.idiag_dport = portOf(ends.remote);
  const Words local = wordsOf(ends.local);
  const Words remote = wordsOf(ends.remote);
  std::memcpy(request.body.id.idiag_src, local.data(), sizeof local);
  std::memcpy(request.body.id.idiag_dst, remote.data(), sizeof remote);
  request.body.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  request.body.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  return request;
}

// A listing of the family's TCP sockets in no state at all, which lists
// nothing: a kernel with TCP socket diagnostics answers that it is done,
// one without answers the error it answers for every request.
DiagRequest probeFor(__u8 family) {
  DiagRequest request{};
  request.header.nlmsg_len = sizeof request;
  request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  request.header.nlmsg_seq = probeSequence;
  request.body.sdiag_family = family;
  request.body.sdiag_protocol = IPPROTO_TCP;
  request.body.idiag_states = 0;
  return request;
}

// When no connection has these ends, the kernel answers with the socket a
// packet between them would reach: the listener on the local port. Only
// the very connection counts.
bool sameEnds(const inet_diag_msg &message, const DiagRequest &request) {
  const inet_diag_sockid &asked = request.body.id;
  const inet_diag_sockid &got = message.id;
  return got.idiag_sport == asked.idiag_sport && got.idiag_dport == asked.idiag_dport &&
         comparable(message.idiag_family, got.idiag_src) == comparable(request.body.sdiag_family, asked.idiag_src) &&
         comparable(message.idiag_family, got.idiag_dst) == comparable(request.body.sdiag_family, asked.idiag_dst);
}

TcpSocketLookup failed(int error) { return {TcpSocketLookup::Result::Failed, {}, error}; }

// The reply's first message, when it answers the request of that sequence.
const nlmsghdr *firstMessage(const DiagReply &reply, __u32 sequence) {
  const auto *header = reinterpret_cast<const nlmsghdr *>(reply.bytes.data());
  if (!NLMSG_OK(header, reply.bytes.size()) || header->nlmsg_seq != sequence) return nullptr;
  return header;
}

TcpSocketLookup readAnswer(const DiagReply &reply, const DiagRequest &request) {
  const nlmsghdr *header = firstMessage(reply, requestSequence);
  if (!header) return failed(EPROTO);
  if (header->nlmsg_type == NLMSG_ERROR) {
    if (header->nlmsg_len < NLMSG_LENGTH(sizeof(nlmsgerr))) return failed(EPROTO);
    nlmsgerr error;
    std::memcpy(&error, NLMSG_DATA(header), sizeof error);
    return failed(error.error < 0 ? -error.error : EPROTO);
  }
  if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY || header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
    return failed(EPROTO);
  inet_diag_msg message;
  std::memcpy(&message, NLMSG_DATA(header), sizeof message);
  if (!sameEnds(message, request)) return {TcpSocketLookup::Result::Absent, {}, 0};
  return {
      TcpSocketLookup::Result::Found, {message.idiag_state, uid_t(message.idiag_uid), ino_t(message.idiag_inode)}, 0};
}

// Zero when the kernel answers requests for the family's TCP sockets, else
// why not. An error message and the end of a listing both begin with the
// error, negative, or zero for none.
int probeError(const DiagExchange &exchange, __u8 family) {
  const DiagRequest probe = probeFor(family);
  const DiagReply reply = exchange(&probe, sizeof probe);
  if (reply.error != 0) return reply.error;
  const nlmsghdr *header = firstMessage(reply, probeSequence);
  if (!header) return EPROTO;
  if (header->nlmsg_type != NLMSG_ERROR && header->nlmsg_type != NLMSG_DONE) return 0;
  int error = 0;
  if (header->nlmsg_len >= NLMSG_LENGTH(sizeof error)) std::memcpy(&error, NLMSG_DATA(header), sizeof error);
  return error < 0 ? -error : 0;
}

DiagReply askKernel(const void *request, std::size_t size) {
  const int diag = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (diag < 0) return {{}, errno};
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  std::vector<char> reply(8192);
  ssize_t got = -1;
  // The kernel answers while it takes the request: the answer is there
  // when sendto returns, and waiting for it could only hang.
  if (sendto(diag, request, size, 0, reinterpret_cast<sockaddr *>(&kernel), sizeof kernel) >= 0)
    got = recv(diag, reply.data(), reply.size(), MSG_DONTWAIT);
  const int error = errno;
  close(diag);
  if (got < 0) return {{}, error};
  reply.resize(std::size_t(got));
  return {std::move(reply), 0};
}

}  // namespace

std::optional<TcpEnds> tcpEndsOf(int connection) {
  TcpEnds ends;
  socklen_t size = sizeof ends.local;
  if (getsockname(connection, reinterpret_cast<sockaddr *>(&ends.local), &size) != 0 || !isIp(ends.local))
    return std::nullopt;
  size = sizeof ends.remote;
  if (getpeername(connection, reinterpret_cast<sockaddr *>(&ends.remote), &size) != 0 ||
      ends.remote.ss_family != ends.local.ss_family)
    return std::nullopt;
  return ends;
}

TcpEnds otherSide(const TcpEnds &ends) { return {ends.remote, ends.local}; }

bool heldBy(const TcpSocket &socket, uid_t user) { return socket.inode != 0 && socket.owner == user; }

TcpSocketLookup lookupTcpSocket(const TcpEnds &ends) { return lookupTcpSocket(ends, askKernel); }

TcpSocketLookup lookupTcpSocket(const TcpEnds &ends, const DiagExchange &exchange) {
  if (!isIp(ends.local) || ends.remote.ss_family != ends.local.ss_family) return failed(EAFNOSUPPORT);
  const DiagRequest request = requestFor(ends);
  const DiagReply reply = exchange(&request, sizeof request);
  if (reply.error != 0) return failed(reply.error);
  const TcpSocketLookup answer = readAnswer(reply, request);
  // ENOENT is the kernel's answer for a socket it does not have when
  // nothing listens on the port either, and for every socket when it has no
  // TCP socket diagnostics.
  if (answer.result != TcpSocketLookup::Result::Failed || answer.error != ENOENT) return answer;
  const int error = probeError(exchange, request.body.sdiag_family);
  return error == 0 ? TcpSocketLookup{TcpSocketLookup::Result::Absent, {}, 0} : failed(error);
}

}  // namespace vornel::sockdiag
