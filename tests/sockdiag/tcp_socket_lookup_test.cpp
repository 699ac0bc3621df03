// The kernel's record of one socket, found by a connection's ends.

#include "support/loopback_port.h"
#include "tcp_socket_lookup.h"

#include <gtest/gtest.h>

#include <linux/netlink.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vornel::sockdiag {
namespace {

// A connection from a socket of the family to the listener's port: on
// 127.0.0.1, on ::1, or from an IPv6 socket to the IPv4-mapped 127.0.0.1.
enum class Route { V4, V6, Mapped };

int connectTo(int port, Route route) {
  const int fd = socket(route == Route::V4 ? AF_INET : AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_storage storage{};
  socklen_t size = 0;
  if (route == Route::V4) {
    auto &address = reinterpret_cast<sockaddr_in &>(storage);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    size = sizeof address;
  } else {
    auto &address = reinterpret_cast<sockaddr_in6 &>(storage);
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(uint16_t(port));
    if (route == Route::V6) {
      address.sin6_addr = in6addr_loopback;
    } else {
      address.sin6_addr.s6_addr[10] = address.sin6_addr.s6_addr[11] = 0xff;
      address.sin6_addr.s6_addr[12] = 127;
      address.sin6_addr.s6_addr[15] = 1;
    }
    size = sizeof address;
  }
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr *>(&storage), size) == 0) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

ino_t inodeOf(int fd) {
  struct stat status {};
  return fstat(fd, &status) == 0 ? status.st_ino : 0;
}

TEST(TcpSocketLookupTest, FindsEachEndOfAConnectionAndWhoHoldsIt) {
  for (const Route route : {Route::V4, Route::V6, Route::Mapped}) {
    SCOPED_TRACE(route == Route::V4 ? "IPv4" : route == Route::V6 ? "IPv6" : "IPv4-mapped");
    const test::LoopbackPort listener = test::listenOnLoopback(4, route == Route::V6);
    ASSERT_GE(listener.fd, 0);
    const int client = connectTo(listener.port, route);
    ASSERT_GE(client, 0);
    const std::optional<TcpEnds> clientEnds = tcpEndsOf(client);
    ASSERT_TRUE(clientEnds);

    // Not accepted yet: no process holds the server's end.
    TcpSocketLookup server = lookupTcpSocket(otherSide(*clientEnds));
    ASSERT_EQ(server.result, TcpSocketLookup::Result::Found);
    EXPECT_EQ(server.socket.inode, 0u);
    EXPECT_FALSE(heldBy(server.socket, geteuid()));

    const int accepted = accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(accepted, 0);
    server = lookupTcpSocket(otherSide(*clientEnds));
    ASSERT_EQ(server.result, TcpSocketLookup::Result::Found);
    EXPECT_EQ(server.socket.state, TCP_ESTABLISHED);
    EXPECT_EQ(server.socket.owner, geteuid());
    EXPECT_EQ(server.socket.inode, inodeOf(accepted));
    EXPECT_TRUE(heldBy(server.socket, geteuid()));
    EXPECT_FALSE(heldBy(server.socket, geteuid() + 1));

    const TcpSocketLookup own = lookupTcpSocket(*clientEnds);
    ASSERT_EQ(own.result, TcpSocketLookup::Result::Found);
    EXPECT_EQ(own.socket.inode, inodeOf(client));

    // A client that has shut down its sending side is still its process's.
    ASSERT_EQ(shutdown(client, SHUT_WR), 0);
    const std::optional<TcpEnds> acceptedEnds = tcpEndsOf(accepted);
    ASSERT_TRUE(acceptedEnds);
    const TcpSocketLookup halfClosed = lookupTcpSocket(otherSide(*acceptedEnds));
    ASSERT_EQ(halfClosed.result, TcpSocketLookup::Result::Found);
    EXPECT_NE(halfClosed.socket.state, TCP_ESTABLISHED);
    EXPECT_TRUE(heldBy(halfClosed.socket, geteuid()));

    close(client);
    close(accepted);
    close(listener.fd);
  }
}

// Asked for a connection that does not exist, the kernel would answer with
// the listener a packet between those ends reaches; that is not the
// connection.
TEST(TcpSocketLookupTest, AConnectionThatDoesNotExistIsAbsentNotItsListener) {
  const test::LoopbackPort listener = test::listenOnLoopback(4);
  ASSERT_GE(listener.fd, 0);
  const int client = connectTo(listener.port, Route::V4);
  ASSERT_GE(client, 0);
  std::optional<TcpEnds> ends = tcpEndsOf(client);
  ASSERT_TRUE(ends);
  auto &clientEnd = reinterpret_cast<sockaddr_in &>(ends->local);
  clientEnd.sin_port = htons(uint16_t(ntohs(clientEnd.sin_port) + 1));
  EXPECT_EQ(lookupTcpSocket(otherSide(*ends)).result, TcpSocketLookup::Result::Absent);
  close(client);
  close(listener.fd);
  // With nothing listening either, the kernel answers that it has no such
  // socket, as a kernel without socket diagnostics would; this one has them.
  EXPECT_EQ(lookupTcpSocket(otherSide(*ends)).result, TcpSocketLookup::Result::Absent);

  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  EXPECT_FALSE(tcpEndsOf(pipeEnds[0]));
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}

// A reply of one netlink message: its header, answering the request's
// sequence number, and a payload of one int (an error, or a listing's end).
DiagReply netlinkReply(const void *request, __u16 type, int payload) {
  nlmsghdr asked;
  std::memcpy(&asked, request, sizeof asked);
  nlmsghdr header{};
  header.nlmsg_len = NLMSG_LENGTH(type == NLMSG_ERROR ? sizeof(nlmsgerr) : sizeof payload);
  header.nlmsg_type = type;
  header.nlmsg_seq = asked.nlmsg_seq;
  std::vector<char> bytes(header.nlmsg_len);
  std::memcpy(bytes.data(), &header, sizeof header);
  std::memcpy(bytes.data() + NLMSG_HDRLEN, &payload, sizeof payload);
  return {bytes, 0};
}

bool isListing(const void *request) {
  nlmsghdr asked;
  std::memcpy(&asked, request, sizeof asked);
  return (asked.nlmsg_flags & NLM_F_DUMP) != 0;
}

// A kernel without TCP socket diagnostics answers ENOENT, as for a socket
// it does not have; whether it can answer at all tells the two apart.
TEST(TcpSocketLookupTest, AKernelThatCannotBeAskedIsNotTakenForAnAbsentSocket) {
  const auto failedWith = [](int error) { return DiagReply{{}, error}; };
  const auto errorMessage = [](int error) {
    return [error](const void *request) { return netlinkReply(request, NLMSG_ERROR, -error); };
  };
  const auto listingEnd = [](int error) {
    return [error](const void *request) { return netlinkReply(request, NLMSG_DONE, -error); };
  };
  const std::function<DiagReply(const void *)> notFound = errorMessage(ENOENT);
  const struct {
    const char *name;
    std::function<DiagReply(const void *)> lookup;
    std::function<DiagReply(const void *)> probe;
    TcpSocketLookup::Result result;
    int error;
  } cases[] = {
      {"no such socket on a kernel that answers", notFound, listingEnd(0), TcpSocketLookup::Result::Absent, 0},
      {"no socket diagnostics for the family", notFound, errorMessage(ENOENT), TcpSocketLookup::Result::Failed, ENOENT},
      {"no TCP socket diagnostics", notFound, listingEnd(ENOENT), TcpSocketLookup::Result::Failed, ENOENT},
      {"the question about the kernel not sent", notFound, [&](const void *) { return failedWith(EMFILE); },
       TcpSocketLookup::Result::Failed, EMFILE},
      {"the lookup refused", errorMessage(EPERM), nullptr, TcpSocketLookup::Result::Failed, EPERM},
      {"the lookup not sent", [&](const void *) { return failedWith(EACCES); }, nullptr,
       TcpSocketLookup::Result::Failed, EACCES},
  };
  TcpEnds ends;
  auto &local = reinterpret_cast<sockaddr_in &>(ends.local);
  auto &remote = reinterpret_cast<sockaddr_in &>(ends.remote);
  local.sin_family = remote.sin_family = AF_INET;
  local.sin_addr.s_addr = remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  local.sin_port = htons(40001);
  remote.sin_port = htons(40002);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const TcpSocketLookup lookup = lookupTcpSocket(ends, [&c](const void *request, std::size_t) {
      if (!isListing(request)) return c.lookup(request);
      EXPECT_TRUE(c.probe) << "asked whether the kernel can answer after it answered";
      return c.probe ? c.probe(request) : DiagReply{{}, EPROTO};
    });
    EXPECT_EQ(lookup.result, c.result);
    EXPECT_EQ(lookup.error, c.error);
  }
}

}  // namespace
}  // namespace vornel::sockdiag
