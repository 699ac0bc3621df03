// What the service does for requests that are not its user's: addressed to
// another name, sign-ins nobody completes, clients that send slowly or not
// at all, and AI requests piling up on a server that does not answer.

#include "local_http_server.h"
#include "services_fixture.h"
#include "sqlite_db.h"

#include <poll.h>

#include <future>

namespace vornel::services::test {
namespace {

class ServiceBoundariesTest : public ServicesFixture {
 protected:
  std::int64_t accountRows() const {
    SqliteDb db(folder_ + "/accounts.db");
    return std::get<std::int64_t>(db.query("SELECT COUNT(*) FROM accounts").at(0).at(0));
  }
};

TEST_F(ServiceBoundariesTest, AnswersOnlyRequestsAddressedToItsOwnAddress) {
  start();
  const std::string port = std::to_string(port_);
  const struct {
    std::string host;
    int status;
  } cases[] = {
      {"127.0.0.1:" + port, 302},
      {"localhost:" + port, 302},
      {"LocalHost:" + port, 302},
      {"attacker.example:" + port, 421},
      {"127.0.0.1", 421},
      {"localhost:1", 421},
      {"127.0.0.1:" + port + ".attacker.example", 421},
      {"", 421},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.host);
    const std::string host = c.host.empty() ? "" : "Host: " + c.host + "\r\n";
    const std::string reply = rawExchange("GET " + authorizeQuery("apple") + " HTTP/1.1\r\n" + host + "\r\n");
    EXPECT_EQ(reply.substr(0, 12), "HTTP/1.1 " + std::to_string(c.status)) << reply;
    if (c.status == 421) EXPECT_NE(reply.find("This service answers only at 127.0.0.1:" + port), std::string::npos);
  }
}

TEST_F(ServiceBoundariesTest, SignInsNobodyCompletesLeaveNoTrace) {
  start();
  // Codes asked for without the key write nothing; the oldest make room.
  const std::string oldest = code();
  std::string newest;
  for (size_t i = 0; i < PendingCodes::limit; ++i) newest = code("google");
  EXPECT_EQ(accountRows(), 0);
  const auto exchange = [this](const std::string &code) {
    return token("pkce", Json{{"auth_code", code}, {"code_verifier", verifier}}.dump());
  };
  EXPECT_EQ(description(exchange(oldest)), "Invalid or used sign-in code.");
  EXPECT_EQ(exchange(newest)->status, 200);
  EXPECT_EQ(accountRows(), 1);

  // Unused codes expire and are gone.
  const std::string unused = code();
  now_ += PendingCodes::lifetime;
  code();
  EXPECT_EQ(description(exchange(unused)), "Invalid or used sign-in code.");
  EXPECT_EQ(accountRows(), 1);
}

// Sends a byte every so often on each connection until the service closes
// them; answers how many it closed.
size_t trickleUntilClosed(std::vector<int> &connections, std::chrono::seconds patience) {
  const auto until = std::chrono::steady_clock::now() + patience;
  size_t closed = 0;
  while (closed < connections.size() && std::chrono::steady_clock::now() < until) {
    for (int &fd : connections) {
      if (fd < 0) continue;
      pollfd ready{fd, POLLIN, 0};
      char byte = 'G';
      if (poll(&ready, 1, 0) > 0 || send(fd, &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT) < 0) {
        close(fd);
        fd = -1;
        ++closed;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return closed;
}

TEST_F(ServiceBoundariesTest, SlowClientsCannotHoldTheWorkers) {
  ServiceSettings settings;
  settings.requestDeadline = std::chrono::seconds(1);
  start(settings);
  // More slow connections than the service has workers, sending their
  // requests a byte at a time.
  std::vector<int> slow;
  for (int i = 0; i < ServicesServer::workers + 8; ++i) slow.push_back(connectRaw());
  auto trickling =
      std::async(std::launch::async, [&slow] { return trickleUntilClosed(slow, std::chrono::seconds(60)); });
  // Sign-in still answers; the slow connections are ended.
  EXPECT_EQ(signIn()["user"]["email"], "ada@darkroom");
  EXPECT_EQ(trickling.get(), slow.size());
}

TEST_F(ServiceBoundariesTest, AiRequestsTakeOnlyTheirShareOfTheWorkers) {
  vornel::test::LocalHttpServer hanging;
  const std::string completion = R"({"choices":[{"message":{"role":"assistant","content":"{}"}}]})";
  hanging.answer("/v1/chat/completions", {200, completion, std::chrono::seconds(8)});
  ServiceSettings settings;
  settings.llmUpstream = LlmUpstream::parse(hanging.base());
  settings.upstreamTimeout = std::chrono::seconds(30);
  start(settings);
  const std::string access = signIn()["access_token"];
  std::vector<std::future<int>> prompts;
  for (int i = 0; i < ServicesServer::aiWorkers + 4; ++i) {
    prompts.push_back(std::async(std::launch::async, [&] {
      const auto reply = withBearer("POST", "/api/llm", access, R"({"messages":[]})");
      return reply ? reply->status : 0;
    }));
  }
  // The account side answers while the AI server keeps them waiting.
  EXPECT_EQ(token("refresh_token", Json{{"refresh_token", signIn()["refresh_token"]}}.dump())->status, 200);
  std::map<int, int> statuses;
  for (auto &prompt : prompts) ++statuses[prompt.get()];
  EXPECT_EQ(statuses[200], ServicesServer::aiWorkers);
  EXPECT_EQ(statuses[429], 4);
  EXPECT_EQ(hanging.requests().size(), size_t(ServicesServer::aiWorkers));
}

}  // namespace
}  // namespace vornel::services::test
