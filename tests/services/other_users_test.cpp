// Other users of the computer may connect to the service's loopback port:
// who is at the other end of a connection, and what such a connection gets
// (nothing) while the user signs in.

#include "loopback_client.h"
#include "peer_owner.h"
#include "services_fixture.h"
#include "support/loopback_port.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <future>
#include <string>
#include <vector>

namespace vornel::services::test {
namespace {

constexpr uid_t otherUser = 65534;  // nobody

// A client of another user (other_user_client/), which does its work, hands
// its result back and stays (with what it holds open) until the test ends
// it. Only root may make one.
class OtherUsersChild {
 public:
  explicit OtherUsersChild(std::vector<std::string> arguments) {
    if (pipe2(ends_, O_CLOEXEC) != 0) return;
    arguments.insert(arguments.begin(), VORNEL_OTHER_USER_CLIENT);
    std::vector<char *> argv;
    for (std::string &argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends_[1], STDOUT_FILENO);
    if (posix_spawn(&pid_, VORNEL_OTHER_USER_CLIENT, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // A child that ends without an answer ends the wait for it.
    close(ends_[1]);
  }
  ~OtherUsersChild() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(ends_[0]);
  }
  OtherUsersChild(const OtherUsersChild &) = delete;
  OtherUsersChild &operator=(const OtherUsersChild &) = delete;

  // Waits for the child's result.
  template <typename Result>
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
    const OtherUsersChild child({"connect", std::to_string(port), mapped ? "1" : "0"});
    ASSERT_EQ(child.result<int>(), 1);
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
  const OtherUsersChild flood({"flood", std::to_string(port_), std::to_string(starts), request});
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

  const auto tally = flood.result<FloodTally>();
  EXPECT_EQ(tally.connected, starts);
  EXPECT_EQ(tally.answered, 0);
  const auto exchanged = token("pkce", Json{{"auth_code", earlier}, {"code_verifier", verifier}}.dump());
  ASSERT_TRUE(exchanged);
  EXPECT_EQ(exchanged->status, 200) << exchanged->body;
}

}  // namespace
}  // namespace vornel::services::test
