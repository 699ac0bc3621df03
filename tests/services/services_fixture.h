/*
 * Runs the service inside the test process, on a loopback port the system picks, with its database
 * in a temporary folder and its clock under the test's control. SetUp makes only the folder; the
 * test calls start() itself, which lets it pass settings first, and the request helpers have no
 * port to reach until then. A sign-in runs authorizeQuery(), code(), then token(), and the access
 * token it yields goes into withBearer(). The raw socket helpers bypass the HTTP client for
 * requests it would not send as written.
 */
#pragma once

#include "account_store.h"
#include "secrets.h"
#include "services_server.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace vornel::services::test {

using Json = nlohmann::json;

inline const std::string anonKey = "test-anon-key";
inline const std::string redirect = "vornel://auth/callback";
// PKCE allows 43 to 128 characters here. The authorize request carries only the challenge derived
// from this string and the token request the string itself, so both must use the same one.
inline const std::string verifier = std::string(86, 'v');

// The service in this process, on a clock the test moves.
class ServicesFixture : public testing::Test {
 public:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char folder[] = "/tmp/vornel-services-test.XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
  }
  // The order matters: stop() ends listen(), without which join() would wait forever, and the
  // server goes before the store it was given by reference. With server_ null, as before start()
  // or after an earlier TearDown, the first step is skipped, so a test may call this itself.
  void TearDown() override {
    if (server_) {
      server_->stop();
      thread_.join();
    }
    server_.reset();
    store_.reset();
    std::filesystem::remove_all(folder_);
  }

  // The key and email given here replace whatever the caller's settings hold. Port 0 asks the
  // system for a free port, and port_ is stored before the thread starts.
  void start(ServiceSettings settings = {}) {
    settings.anonKey = anonKey;
    settings.email = "ada@darkroom";
    store_ = std::make_unique<AccountStore>(folder_ + "/accounts.db", [this] { return now_.load(); });
    server_ = std::make_unique<ServicesServer>(*store_, std::move(settings));
    port_ = server_->bind(0).value();
    thread_ = std::thread([this] { server_->listen(); });
  }

  httplib::Client client() const {
    httplib::Client client("127.0.0.1", port_);
    // Has to outlast the slowest reply a test waits for, such as an AI server that answers after 8
    // seconds.
    client.set_read_timeout(std::chrono::seconds(30));
    return client;
  }

  static std::string authorizeQuery(const std::string &provider, const std::string &to = redirect,
                                    const std::string &challenge = challengeFor(verifier),
                                    const std::string &method = "s256") {
    // Only the redirect address is encoded; the other values go in as they are and must already be
    // fit for a query.
    return "/auth/v1/authorize?provider=" + provider + "&redirect_to=" + httplib::detail::encode_query_param(to) +
           "&code_challenge=" + challenge + "&code_challenge_method=" + method;
  }

  // The code that the browser is sent back with.
  std::string code(const std::string &provider = "apple") const {
    // The client does not follow redirects unless told to, so the 302 and its Location are seen
    // here.
    const auto reply = client().Get(authorizeQuery(provider));
    EXPECT_TRUE(reply);
    if (!reply) return {};
    EXPECT_EQ(reply->status, 302);
    const std::string location = reply->get_header_value("Location");
    EXPECT_EQ(location.rfind(redirect + "?code=", 0), 0u) << location;
    return location.substr(location.find("code=") + 5);
  }

  // An empty key leaves the header out altogether, which differs from sending a wrong one.
  httplib::Result token(const std::string &grant, const std::string &body, const std::string &key = anonKey) const {
    httplib::Headers headers;
    if (!key.empty()) headers.emplace("apikey", key);
    return client().Post("/auth/v1/token?grant_type=" + grant, headers, body, "application/json");
  }

  // A whole sign-in: the token reply.
  Json signIn(const std::string &provider = "apple") const {
    const auto reply = token("pkce", Json{{"auth_code", code(provider)}, {"code_verifier", verifier}}.dump());
    EXPECT_TRUE(reply);
    if (!reply) return {};
    EXPECT_EQ(reply->status, 200) << reply->body;
    return Json::parse(reply->body);
  }

  // A request that acts on the account: its access token and the key.
  httplib::Result withBearer(const std::string &method, const std::string &path, const std::string &accessToken,
                             const std::string &body = "{}", const std::string &key = anonKey) const {
    httplib::Headers headers{{"Authorization", "Bearer " + accessToken}};
    if (!key.empty()) headers.emplace("apikey", key);
    // A DELETE goes out without the body, and a method of any other name is sent as a POST.
    if (method == "DELETE") return client().Delete(path, headers);
    return client().Post(path, headers, body, "application/json");
  }

  // A plain connection to the service (the caller closes it).
  int connectRaw() const {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port_));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    return fd;
  }
  // Sends the request's bytes as they are and answers all the service
  // replied before it closed the connection.
  std::string rawExchange(const std::string &request) const {
    const int fd = connectRaw();
    EXPECT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL), ssize_t(request.size()));
    std::string reply;
    char buffer[4096];
    // Reading ends when the service closes the connection, so one it keeps open holds the caller
    // here until then.
    for (ssize_t got; (got = recv(fd, buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, size_t(got));
    close(fd);
    return reply;
  }

  // Takes the text from error_description if the reply has it, else from message, else gives an
  // empty string. The request must have got a reply, since it is dereferenced unchecked.
  static std::string description(const httplib::Result &reply) {
    const Json body = Json::parse(reply->body, nullptr, false);
    if (body.contains("error_description")) return body["error_description"];
    return body.value("message", std::string());
  }

  std::string folder_;
  // Atomic because the store's clock may be read on the service's threads while the test moves it.
  std::atomic<std::int64_t> now_{1'800'000'000};
  std::unique_ptr<AccountStore> store_;
  std::unique_ptr<ServicesServer> server_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace vornel::services::test
