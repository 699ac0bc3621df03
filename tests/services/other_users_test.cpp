// Other users of the computer may connect to the service's loopback port:
// who is at the other end of a connection, and what such a connection gets
// (nothing) while the user signs in.

#include "peer_owner.h"
#include "services_fixture.h"
#include "support/loopback_port.h"

#include <signal.h>
#include <sys/wait.h>

#include <future>

namespace vornel::services::test {
namespace {

constexpr uid_t otherUser = 65534;  // nobody

// A connection to the port on 127.0.0.1, over IPv4 or from an IPv6 socket
// to the IPv4-mapped address; -1 when it fails. Plain system calls only:
// it also runs in a forked child.
int connectToLoopback(int port, bool mapped) {
  const int fd = socket(mapped ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in v4{};
  sockaddr_in6 v6{};
  v4.sin_family = AF_INET;
  v4.sin_port = htons(uint16_t(port));
  v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  v6.sin6_family = AF_INET6;
  v6.sin6_port = v4.sin_port;
  v6.sin6_addr.s6_addr[10] = v6.sin6_addr.s6_addr[11] = 0xff;
  std::memcpy(&v6.sin6_addr.s6_addr[12], &v4.sin_addr, 4);
  const auto *address = mapped ? reinterpret_cast<const sockaddr *>(&v6) : reinterpret_cast<const sockaddr *>(&v4);
  if (fd >= 0 && connect(fd, address, mapped ? sizeof v6 : sizeof v4) == 0) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

// A child process of another user, which does its work, hands its result
// back and stays (with what it holds open) until the test ends it. Only
// root may make one.
template <typename Result>
class OtherUsersChild {
 public:
  template <typename Work>
  explicit OtherUsersChild(Work work) {
    if (pipe(ends_) != 0) return;
    pid_ = fork();
    if (pid_ != 0) return;
    Result result{};
    if (setresgid(otherUser, otherUser, otherUser) == 0 && setresuid(otherUser, otherUser, otherUser) == 0)
      result = work();
    if (write(ends_[1], &result, sizeof result) != sizeof result) _exit(1);
    pause();
    _exit(0);
  }
  ~OtherUsersChild() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(ends_[0]);
    close(ends_[1]);
  }
  OtherUsersChild(const OtherUsersChild &) = delete;
  OtherUsersChild &operator=(const OtherUsersChild &) = delete;

  // Waits for the child's result.
  Result result() const {
    Result result{};
    EXPECT_EQ(read(ends_[0], &result, sizeof result), ssize_t(sizeof result));
    return result;
  }

 private:
  int ends_[2] = {-1, -1};
  pid_t pid_ = -1;
};

TEST(LoopbackPeerOwnerTest, NamesTheUserWhoseProcessConnected) {
  const vornel::test::LoopbackPort loopback = vornel::test::listenOnLoopback(8);
  const int listener = loopback.fd;
  const int port = loopback.port;
  ASSERT_GE(listener, 0);
  const bool root = geteuid() == 0;

  for (const bool mapped : {false, true}) {
    SCOPED_TRACE(mapped ? "IPv6, IPv4-mapped" : "IPv4");
    const int own = connectToLoopback(port, mapped);
    ASSERT_GE(own, 0);
    const int accepted = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    EXPECT_EQ(loopbackPeerOwner(accepted), geteuid());
    // Once the peer has closed its end, the socket the table keeps of it
    // is nobody's process (and shows as root's).
    close(own);
    EXPECT_EQ(loopbackPeerOwner(accepted), std::nullopt);
    close(accepted);

    if (!root) continue;
    const OtherUsersChild<int> child([port, mapped] { return connectToLoopback(port, mapped) >= 0 ? 1 : 0; });
    ASSERT_EQ(child.result(), 1);
    const int others = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    EXPECT_EQ(loopbackPeerOwner(others), otherUser);
    close(others);
  }
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  EXPECT_EQ(loopbackPeerOwner(ends[0]), std::nullopt);
  close(ends[0]);
  close(ends[1]);
  close(listener);
  if (!root) GTEST_SKIP() << "another user's connections need root to make";
}

// A client of the user's that sent its request and shut down its sending
// side (as `nc -N` does) is no longer "established", and still the user's.
TEST(LoopbackPeerOwnerTest, AClientThatHalfClosedIsStillItsUsers) {
  const vornel::test::LoopbackPort loopback = vornel::test::listenOnLoopback(8);
  ASSERT_GE(loopback.fd, 0);
  for (const bool mapped : {false, true}) {
    SCOPED_TRACE(mapped ? "IPv6, IPv4-mapped" : "IPv4");
    const int own = connectToLoopback(loopback.port, mapped);
    ASSERT_GE(own, 0);
    ASSERT_EQ(shutdown(own, SHUT_WR), 0);
    const int accepted = accept4(loopback.fd, nullptr, nullptr, SOCK_CLOEXEC);
    char byte;
    ASSERT_EQ(recv(accepted, &byte, 1, 0), 0);  // its end of sending has arrived
    EXPECT_EQ(loopbackPeerOwner(accepted), geteuid());
    close(own);
    close(accepted);
  }
  close(loopback.fd);
}

struct FloodTally {
  int connected = 0;
  int answered = 0;  // connections that got any byte back
};

// Sign-in starts, one connection each, half of them from IPv6 sockets;
// plain system calls only, for the forked child.
FloodTally floodSignInStarts(int port, const std::string &request, int starts) {
  FloodTally tally;
  for (int i = 0; i < starts; ++i) {
    const int fd = connectToLoopback(port, i % 2 == 1);
    if (fd < 0) continue;
    ++tally.connected;
    const timeval patience{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char byte;
    if (recv(fd, &byte, 1, 0) > 0) ++tally.answered;
    close(fd);
  }
  return tally;
}

class OtherUsersTest : public ServicesFixture {};

// Another user asks for more sign-in codes than the service keeps, beside
// a sign-in of the user's: it gets nothing, and the user's sign-in and
// their code from before complete.
TEST_F(OtherUsersTest, AnotherUsersSignInStartsGetNothingAndPushNoCodeOut) {
  if (geteuid() != 0) GTEST_SKIP() << "another user's connections need root to make";
  start();
  const std::string earlier = code();
  const std::string request =
      "GET " + authorizeQuery("apple") + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\n\r\n";
  constexpr int starts = 5000;
  static_assert(starts > int(PendingCodes::limit));
  const OtherUsersChild<FloodTally> flood([this, &request] { return floodSignInStarts(port_, request, starts); });
  // The user signs in while the flood runs, over either kind of socket.
  EXPECT_EQ(signIn()["user"]["email"], "ada@darkroom");
  for (const bool mapped : {false, true}) {
    const int fd = connectToLoopback(port_, mapped);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL), ssize_t(request.size()));
    char head[12] = {};
    EXPECT_EQ(recv(fd, head, sizeof head, MSG_WAITALL), ssize_t(sizeof head));
    EXPECT_EQ(std::string(head, sizeof head), "HTTP/1.1 302");
    close(fd);
  }

  const FloodTally tally = flood.result();
  EXPECT_EQ(tally.connected, starts);
  EXPECT_EQ(tally.answered, 0);
  const auto exchanged = token("pkce", Json{{"auth_code", earlier}, {"code_verifier", verifier}}.dump());
  ASSERT_TRUE(exchanged);
  EXPECT_EQ(exchanged->status, 200) << exchanged->body;
}

}  // namespace
}  // namespace vornel::services::test
