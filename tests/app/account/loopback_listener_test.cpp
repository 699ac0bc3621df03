// Whose listener a connection to 127.0.0.1 reached, read from the kernel's
// socket tables.

#include "account/loopback_listener.h"
#include "support/foreign_listener.h"
#include "support/loopback_port.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vornel::account {
namespace {

const QByteArray tcpHeader =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";
const QByteArray tcp6Header =
    "  sl  local_address                         remote_address                        st tx_queue rx_queue tr "
    "tm->when retrnsmt   uid  timeout inode\n";

// One line of a table: a socket from the local to the remote end (address
// and port in hex, as the kernel prints them), in that state, of that user.
QByteArray row(const char *local, const char *remote, const char *state, int uid) {
  return QByteArray("   0: ") + local + " " + remote + " " + state + " 00000000:00000000 00:00000000 00000000  " +
         QByteArray::number(uid) + "        0 4242 1 0 100 0 0 10 0\n";
}

// The service at 127.0.0.1:8123 (1FBB), the client at 127.0.0.1:50000
// (C350), and the same through an IPv6 socket that took the connection.
const char *service = "0100007F:1FBB";
const char *client = "0100007F:C350";
const char *service6 = "0000000000000000FFFF00000100007F:1FBB";
const char *client6 = "0000000000000000FFFF00000100007F:C350";
const char *listening = "00000000:0000";

TEST(LoopbackListenerTest, TrustsOnlyAConnectionWhoseServerSideIsTheUsers) {
  constexpr uint me = 1000;
  constexpr int other = 1001;
  const struct {
    const char *name;
    QByteArray tcp;
    QByteArray tcp6;
    bool trusted;
  } cases[] = {
      {"the user's service took it", row(service, client, "01", me), {}, true},
      {"the user's IPv6 socket took it", row(client, service, "01", me), row(service6, client6, "01", me), true},
      {"another user's service took it", row(service, client, "01", other), {}, false},
      {"another user's IPv6 socket took it", row(client, service, "01", me), row(service6, client6, "01", other),
       false},
      {"no entry for it", {}, {}, false},
      {"only the client's own end", row(client, service, "01", me), {}, false},
      {"only the user's listener on the port", row(service, listening, "0A", me), {}, false},
      {"the server's end not yet established", row(service, client, "03", me), {}, false},
      {"another user's connection from another client port beside it",
       row(service, client, "01", me) + row(service, "0100007F:C351", "01", other),
       {},
       true},
      {"another user's connection from the same client port to another port",
       row(service, client, "01", me) + row("0100007F:1FBC", client, "01", other),
       {},
       true},
      {"the same ends on another address", row("0101A8C0:1FBB", "0101A8C0:C350", "01", me), {}, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(loopbackConnectionOwnedBy(tcpHeader + c.tcp, tcp6Header + c.tcp6, 8123, 50000, me), c.trusted);
  }
}

// A connection to the port; its client port, 0 when it could not connect.
int connectTo(int port, int &fd) {
  fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(uint16_t(port));
  socklen_t size = sizeof address;
  if (connect(fd, reinterpret_cast<sockaddr *>(&address), size) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) != 0)
    return 0;
  return ntohs(address.sin_port);
}

// Connections to a listener of this process's own, and to another user's
// where the test may make one (as root): on 127.0.0.1, and on every address
// through an IPv6 socket. Accepted or still waiting to be, the server's end
// belongs to the listener's owner.
TEST(LoopbackListenerTest, ReadsTheOwnerOfEachConnectionOnThisComputer) {
  const test::LoopbackPort loopback = test::listenOnLoopback(4);
  const int own = loopback.fd;
  const int ownPort = loopback.port;
  ASSERT_GE(own, 0);
  int fd = -1;
  const int clientPort = connectTo(ownPort, fd);
  ASSERT_GT(clientPort, 0);
  EXPECT_TRUE(loopbackConnectionIsThisUsers(quint16(ownPort), quint16(clientPort)));
  EXPECT_FALSE(loopbackConnectionIsThisUsers(quint16(ownPort), quint16(clientPort + 1)));
  close(fd);
  close(own);

  if (!test::ForeignListener::possible()) GTEST_SKIP() << "another user's listener needs root to make";
  for (const bool dualStack : {false, true}) {
    SCOPED_TRACE(dualStack ? "on every address" : "on 127.0.0.1");
    test::ForeignListener other(0, dualStack);
    ASSERT_GT(other.port(), 0);
    const int otherClientPort = connectTo(other.port(), fd);
    ASSERT_GT(otherClientPort, 0);
    EXPECT_FALSE(loopbackConnectionIsThisUsers(quint16(other.port()), quint16(otherClientPort)));
    close(fd);
  }
}

}  // namespace
}  // namespace vornel::account
