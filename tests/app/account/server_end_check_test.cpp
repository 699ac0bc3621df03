// Whether a process of this user took a connection to 127.0.0.1, from the
// kernel's record of the connection's server end.

#include "account/server_end_check.h"
#include "support/foreign_listener.h"
#include "support/loopback_port.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>

namespace vornel::account {
namespace {

using Result = sockdiag::TcpSocketLookup::Result;

TEST(ServerEndCheckTest, OnlyAnEndAProcessOfTheUserAcceptedIsTheUsers) {
  constexpr uid_t me = 1000;
  constexpr uid_t other = 1001;
  constexpr uid_t root = 0;
  const struct {
    const char *name;
    uid_t user;
    sockdiag::TcpSocketLookup lookup;
    ServerEnd end;
  } cases[] = {
      {"the user's service accepted it", me, {Result::Found, {TCP_ESTABLISHED, me, 4242}, 0}, ServerEnd::User},
      {"another user's listener accepted it",
       me,
       {Result::Found, {TCP_ESTABLISHED, other, 4242}, 0},
       ServerEnd::OtherUser},
      // Older kernels read the owner from the socket file, which a
      // connection not yet accepted does not have: it shows as root's.
      {"not accepted yet, shown as root's", me, {Result::Found, {TCP_ESTABLISHED, root, 0}, 0}, ServerEnd::NotShown},
      {"not accepted yet, shown as root's, for root",
       root,
       {Result::Found, {TCP_ESTABLISHED, root, 0}, 0},
       ServerEnd::NotShown},
      // Newer ones show the listener's owner.
      {"not accepted yet, shown as the listener's",
       me,
       {Result::Found, {TCP_ESTABLISHED, me, 0}, 0},
       ServerEnd::NotShown},
      {"not accepted by another user's listener",
       me,
       {Result::Found, {TCP_ESTABLISHED, other, 0}, 0},
       ServerEnd::NotShown},
      {"the user's service half-closed it", me, {Result::Found, {TCP_FIN_WAIT2, me, 4242}, 0}, ServerEnd::User},
      {"a closed one lingering", me, {Result::Found, {TCP_TIME_WAIT, root, 0}, 0}, ServerEnd::NotShown},
      {"not in the kernel's tables", me, {Result::Absent, {}, 0}, ServerEnd::NotShown},
      {"the kernel could not be asked", me, {Result::Failed, {}, EACCES}, ServerEnd::Unknown},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(serverEndOf(c.lookup, c.user), c.end);
  }
}

// A connection to the port on 127.0.0.1 and its ends; none when it failed.
std::optional<sockdiag::TcpEnds> connectTo(int port, int &fd) {
  fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(uint16_t(port));
  if (connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) return std::nullopt;
  return sockdiag::tcpEndsOf(fd);
}

constexpr std::chrono::milliseconds shortPatience{300};
constexpr std::chrono::milliseconds longPatience{20000};

// A listener of this process's that has not accepted yet: the kernel shows
// its owner (this user) for the connection, and it is still nobody's until
// accepted. The check waits for the accept, and gives up when none comes.
TEST(ServerEndCheckTest, WaitsForTheUsersProcessToAcceptAndGivesUpWhenNoneDoes) {
  const test::LoopbackPort listener = test::listenOnLoopback(4);
  ASSERT_GE(listener.fd, 0);
  int fd = -1;
  const std::optional<sockdiag::TcpEnds> ends = connectTo(listener.port, fd);
  ASSERT_TRUE(ends);
  EXPECT_EQ(awaitServerEnd(*ends, getuid(), shortPatience).end, ServerEnd::NotShown);

  std::future<ServerEndCheck> check =
      std::async(std::launch::async, [&ends] { return awaitServerEnd(*ends, getuid(), longPatience); });
  EXPECT_EQ(check.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  const int accepted = accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(accepted, 0);
  EXPECT_EQ(check.get().end, ServerEnd::User);
  close(accepted);
  close(fd);
  close(listener.fd);
}

TEST(ServerEndCheckTest, AnotherUsersListenerIsNeverTheUsers) {
  if (!test::ForeignListener::possible()) GTEST_SKIP() << "another user's listener needs root to make";
  for (const bool dualStack : {false, true}) {
    SCOPED_TRACE(dualStack ? "on every address" : "on 127.0.0.1");
    test::ForeignListener accepting(0, dualStack);
    ASSERT_GT(accepting.port(), 0);
    int fd = -1;
    std::optional<sockdiag::TcpEnds> ends = connectTo(accepting.port(), fd);
    ASSERT_TRUE(ends);
    EXPECT_EQ(awaitServerEnd(*ends, getuid(), longPatience).end, ServerEnd::OtherUser);
    close(fd);

    test::ForeignListener waiting(0, dualStack, test::ForeignListener::Accepts::Late);
    ASSERT_GT(waiting.port(), 0);
    ends = connectTo(waiting.port(), fd);
    ASSERT_TRUE(ends);
    EXPECT_EQ(awaitServerEnd(*ends, getuid(), shortPatience).end, ServerEnd::NotShown);
    close(fd);
  }
}

}  // namespace
}  // namespace vornel::account
