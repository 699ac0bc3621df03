// Whose listener a connection to 127.0.0.1 reaches, read from the kernel's
// socket tables.

#include "account/loopback_listener.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vornel::account {
namespace {

const QByteArray tcpHeader =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";
const QByteArray tcp6Header =
    "  sl  local_address                         remote_address                        st tx_queue rx_queue tr "
    "tm->when retrnsmt   uid  timeout inode\n";

// One line of a table: a socket at that address (hex, as the kernel prints
// it) and port 8123 (1FBB), in that state, of that user.
QByteArray row(const char *address, const char *state, int uid, const char *port = "1FBB") {
  return QByteArray("   0: ") + address + ":" + port + " 00000000:0000 " + state +
         " 00000000:00000000 00:00000000 00000000  " + QByteArray::number(uid) + "        0 4242 1 0 100 0 0 10 0\n";
}

TEST(LoopbackListenerTest, TrustsOnlyAPortWhoseListenersAreAllTheUsers) {
  constexpr uint me = 1000;
  const char *loopback = "0100007F";
  const char *any = "00000000";
  const char *any6 = "00000000000000000000000000000000";
  const char *mapped = "0000000000000000FFFF00000100007F";
  const char *local6 = "00000000000000000000000001000000";  // ::1 takes no IPv4
  const struct {
    const char *name;
    QByteArray tcp;
    QByteArray tcp6;
    bool trusted;
  } cases[] = {
      {"the user's listener", row(loopback, "0A", me), {}, true},
      {"the user's listener on every address", row(any, "0A", me), {}, true},
      {"another user's listener", row(loopback, "0A", 1001), {}, false},
      {"another user's on every address", row(any, "0A", 1001), {}, false},
      {"another user's on IPv6 too", row(loopback, "0A", me), row(any6, "0A", 1001), false},
      {"another user's on a mapped address", {}, row(mapped, "0A", 1001), false},
      {"another user's on ::1 only", row(loopback, "0A", me), row(local6, "0A", 1001), true},
      {"nobody listens", {}, {}, false},
      {"only a connection of the user's", row(loopback, "01", me), {}, false},
      {"another user's connection beside the user's listener",
       row(loopback, "0A", me) + row(loopback, "01", 1001),
       {},
       true},
      {"another user's listener on another port",
       row(loopback, "0A", me) + row(loopback, "0A", 1001, "1FBC"),
       {},
       true},
      {"another user's listener on another address", row(loopback, "0A", me) + row("0101A8C0", "0A", 1001), {}, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(loopbackListenerOwnedBy(tcpHeader + c.tcp, tcp6Header + c.tcp6, 8123, me), c.trusted);
  }
}

// A listener of this process's own, and one of another user's where the
// test may make one (as root, in a child that gives up its rights).
TEST(LoopbackListenerTest, ReadsTheOwnersOfThisComputersListeners) {
  const auto listenOnLoopback = [] {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr *>(&address), size) != 0 || listen(fd, 1) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) != 0)
      return std::pair(fd, 0);
    return std::pair(fd, int(ntohs(address.sin_port)));
  };
  const auto [own, ownPort] = listenOnLoopback();
  ASSERT_GT(ownPort, 0);
  EXPECT_TRUE(loopbackListenerIsThisUsers(quint16(ownPort)));
  close(own);
  EXPECT_FALSE(loopbackListenerIsThisUsers(quint16(ownPort)));

  if (geteuid() != 0) GTEST_SKIP() << "another user's listener needs root to make";
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int port = 0;
    if (setresgid(65534, 65534, 65534) == 0 && setresuid(65534, 65534, 65534) == 0) port = listenOnLoopback().second;
    if (write(pipeEnds[1], &port, sizeof port) != sizeof port) _exit(1);
    pause();
    _exit(0);
  }
  int otherPort = 0;
  ASSERT_EQ(read(pipeEnds[0], &otherPort, sizeof otherPort), ssize_t(sizeof otherPort));
  EXPECT_GT(otherPort, 0);
  EXPECT_FALSE(loopbackListenerIsThisUsers(quint16(otherPort)));
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}

}  // namespace
}  // namespace vornel::account
