// Requests to this computer's account service: at its address of now, with
// its key, and only over a connection known to reach this user.

#include "account/auth_client.h"
#include "account/local_service_link.h"
#include "account/local_service_network.h"
#include "account/loopback_http_reply.h"
#include "basics/app_defaults.h"
#include "local_http_server.h"
#include "memory_keychain_backend.h"
#include "support/foreign_listener.h"
#include "support/loopback_port.h"

#include <gtest/gtest.h>

#include <QNetworkReply>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>

#include <sys/socket.h>
#include <unistd.h>

namespace vornel::account {
namespace {

LocalService serviceAt(const std::string &base, const char *key) {
  return {{QUrl(QString::fromStdString(base)), QString::fromLatin1(key)}};
}

// The reply once it finished; Qt's own or ours, it reads the same.
std::unique_ptr<QNetworkReply> finished(QNetworkReply *reply) {
  std::unique_ptr<QNetworkReply> owned(reply);
  EXPECT_TRUE(QTest::qWaitFor([reply] { return reply->isFinished(); }, 30000));
  return owned;
}

QNetworkRequest requestTo(const std::string &base, const char *path) {
  QNetworkRequest request(QUrl(QString::fromStdString(base) + QLatin1String(path)));
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
  request.setRawHeader("Authorization", "Bearer the-access-token");
  return request;
}

TEST(LocalServiceNetworkTest, SendsToTheServiceWithItsKeyAndReadsTheReplyAsQtDoes) {
  test::LocalHttpServer service;
  service.answer("/auth/v1/token", {201, R"({"ok":true})", {}, {{"X-Vornel-AI-Remaining", "7"}}});
  test::LocalHttpServer elsewhere;
  elsewhere.answer("/v1/chat/completions", {200, "{}"});
  LocalServiceLink link(serviceAt(service.base(), "local-key"), [] { return std::nullopt; });
  LocalServiceNetwork network;

  const auto posted = finished(network.post(requestTo(service.base(), "/auth/v1/token?grant_type=pkce"), "{\"a\":1}"));
  EXPECT_TRUE(qobject_cast<LoopbackHttpReply *>(posted.get()));
  EXPECT_EQ(posted->error(), QNetworkReply::NoError);
  EXPECT_EQ(posted->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201);
  EXPECT_EQ(posted->rawHeader("x-vornel-ai-remaining"), "7");
  EXPECT_EQ(posted->header(QNetworkRequest::ContentTypeHeader).toString(), QStringLiteral("application/json"));
  EXPECT_EQ(posted->readAll(), R"({"ok":true})");
  const auto gone = finished(network.deleteResource(requestTo(service.base(), "/api/account")));
  EXPECT_EQ(gone->error(), QNetworkReply::ContentNotFoundError);
  EXPECT_EQ(gone->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);

  const auto requests = service.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, "/auth/v1/token");
  EXPECT_EQ(requests[0].query, "grant_type=pkce");
  EXPECT_EQ(requests[0].body, "{\"a\":1}");
  EXPECT_EQ(requests[0].header("Host"), service.base().substr(7));
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer the-access-token");
  EXPECT_EQ(requests[1].method, "DELETE");
  for (const auto &request : requests) EXPECT_EQ(request.header("apikey"), "local-key");

  // An address the user named for AI is not the service's: its key stays.
  const auto other = finished(network.post(requestTo(elsewhere.base(), "/v1/chat/completions"), "{}"));
  EXPECT_FALSE(qobject_cast<LoopbackHttpReply *>(other.get()));
  EXPECT_EQ(other->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
  ASSERT_EQ(elsewhere.requests().size(), 1u);
  EXPECT_FALSE(elsewhere.requests()[0].hasHeader("apikey"));
}

TEST(LocalServiceNetworkTest, EndsAsCancelledOnItsTimeOutAndOnAbort) {
  test::LocalHttpServer service;
  service.answer("/api/llm/v1/chat/completions", {200, "{}", std::chrono::milliseconds(3000)});
  LocalServiceLink link(serviceAt(service.base(), "local-key"), [] { return std::nullopt; });
  LocalServiceNetwork network;
  network.setTransferTimeout(300);
  const auto late = finished(network.post(requestTo(service.base(), "/api/llm/v1/chat/completions"), "{}"));
  EXPECT_EQ(late->error(), QNetworkReply::OperationCanceledError);
  EXPECT_FALSE(late->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());

  network.setTransferTimeout(0);
  QNetworkReply *aborted = network.post(requestTo(service.base(), "/api/llm/v1/chat/completions"), "{}");
  QTest::qWait(100);
  aborted->abort();
  EXPECT_TRUE(aborted->isFinished());
  EXPECT_EQ(finished(aborted)->error(), QNetworkReply::OperationCanceledError);
}

class FollowingTheServiceTest : public ::testing::Test {
 protected:
  // A link to the first service; searching again finds the second.
  std::unique_ptr<LocalServiceLink> link(const std::string &base, std::optional<LocalService> found) {
    return std::make_unique<LocalServiceLink>(serviceAt(base, "key-1"), [this, found] {
      ++searches_;
      return found;
    });
  }
  std::unique_ptr<AuthClient> client(const std::string &base) {
    AuthClient::Options options;
    options.openBrowser = [this](const QUrl &url) { opened_.append(url); };
    return std::make_unique<AuthClient>(keychain_, defaults_, AuthConfig{QUrl(QString::fromStdString(base)), "key-1"},
                                        options);
  }

  test::LocalHttpServer second_;
  std::atomic<int> searches_ = 0;
  MemoryKeychainBackend keychain_;
  QTemporaryDir dir_;
  shell::AppDefaults defaults_{dir_.filePath(QStringLiteral("settings.json"))};
  QList<QUrl> opened_;
  LocalServiceNetwork network_;
};

// The service died and was started again on another port: the request that
// found it gone is sent there once, and every later one goes there.
TEST_F(FollowingTheServiceTest, SendsWhereTheServiceWasStartedAgain) {
  second_.answer("/auth/v1/token", {200, R"({"access_token":"a"})"});
  auto first = std::make_unique<test::LocalHttpServer>();
  const std::string firstBase = first->base();
  const auto followed = link(firstBase, serviceAt(second_.base(), "key-2"));
  const auto auth = client(firstBase);
  first.reset();

  const auto retried = finished(network_.post(requestTo(firstBase, "/auth/v1/token?grant_type=refresh_token"), "{}"));
  EXPECT_EQ(retried->error(), QNetworkReply::NoError);
  EXPECT_EQ(retried->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
  EXPECT_EQ(retried->url().port(), QUrl(QString::fromStdString(second_.base())).port());
  EXPECT_EQ(searches_, 1);
  EXPECT_EQ(auth->config()->supabaseURL, QUrl(QString::fromStdString(second_.base())));
  EXPECT_EQ(auth->config()->anonKey, QStringLiteral("key-2"));

  const auto later = finished(network_.deleteResource(requestTo(firstBase, "/api/account")));
  EXPECT_EQ(later->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
  EXPECT_EQ(searches_, 1);
  const auto requests = second_.requests();
  ASSERT_EQ(requests.size(), 2u);
  for (const auto &request : requests) EXPECT_EQ(request.header("apikey"), "key-2");

  // The browser too goes only where the service answers now.
  auth->signIn(AuthProvider::Apple);
  ASSERT_TRUE(QTest::qWaitFor([this] { return !opened_.isEmpty(); }, 30000));
  EXPECT_EQ(opened_[0].port(), QUrl(QString::fromStdString(second_.base())).port());
}

TEST_F(FollowingTheServiceTest, SaysSoWhenNoServiceAnswersAgain) {
  auto first = std::make_unique<test::LocalHttpServer>();
  const std::string firstBase = first->base();
  const auto followed = link(firstBase, std::nullopt);
  first.reset();
  const auto failed = finished(network_.post(requestTo(firstBase, "/auth/v1/token"), "{}"));
  EXPECT_EQ(failed->error(), QNetworkReply::ConnectionRefusedError);
  EXPECT_EQ(failed->errorString(), QStringLiteral("The account service of this computer is not running."));
  EXPECT_EQ(searches_, 1);

  // Nor does the browser go to the address the service had: someone else
  // may show a page there.
  const auto auth = client(firstBase);
  auth->signIn(AuthProvider::Google);
  ASSERT_TRUE(QTest::qWaitFor([&auth] { return auth->lastError().has_value(); }, 30000));
  EXPECT_EQ(*auth->lastError(), QStringLiteral("The account service of this computer could not be started."));
  EXPECT_TRUE(opened_.isEmpty());
  EXPECT_EQ(searches_, 2);
}

// A reply run to its end on a thread of its own, whose recovery answers
// later on another thread: the wait ends with what happened, and uses no
// socket the recovery took.
TEST(LoopbackHttpReplyTest, AWaitEndsUnsentWhileARecoveryRunsElsewhere) {
  auto gone = std::make_unique<test::LocalHttpServer>();
  const std::string base = gone->base();
  gone.reset();
  int recoveries = 0;
  LoopbackHttpReply reply(QNetworkAccessManager::GetOperation, requestTo(base, "/auth/v1/health"), {},
                          std::chrono::milliseconds(0), [&recoveries](LoopbackHttpReply &) { ++recoveries; });
  reply.start();
  reply.waitForFinished(QDeadlineTimer(30000));
  EXPECT_TRUE(reply.isFinished());
  EXPECT_EQ(reply.error(), QNetworkReply::ConnectionRefusedError);
  EXPECT_EQ(recoveries, 1);
}

// Sign-out and time-outs abort replies, and quitting deletes them, while
// their check may still wait for the accept: the check then ends with no
// reply to answer, and nothing may come of it.
TEST(LoopbackHttpReplyTest, AReplyDeletedWhileItsCheckWaitsIsNotAnswered) {
  const test::LoopbackPort listener = test::listenOnLoopback(4);
  ASSERT_GE(listener.fd, 0);
  const QUrl address(QStringLiteral("http://127.0.0.1:%1/auth/v1/health").arg(listener.port));
  auto *reply = new LoopbackHttpReply(QNetworkAccessManager::GetOperation, QNetworkRequest(address), {},
                                      std::chrono::milliseconds(0));
  reply->start();
  const auto *socket = reply->findChild<QTcpSocket *>();
  ASSERT_TRUE(socket);
  // Connected, and not accepted: the check waits.
  ASSERT_TRUE(QTest::qWaitFor([socket] { return socket->state() == QAbstractSocket::ConnectedState; }, 30000));
  delete reply;
  // Accepted now, so that the check ends at its next look, while the
  // events it might post are served.
  const int accepted = accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(accepted, 0);
  QTest::qWait(300);
  close(accepted);
  close(listener.fd);
}

// Another user's listener that leaves the connection waiting and takes it
// later, to read what was sent meanwhile: nothing was, and the request goes
// to the service found again.
TEST_F(FollowingTheServiceTest, SendsNothingToAListenerThatHasNotAccepted) {
  if (!test::ForeignListener::possible()) GTEST_SKIP() << "another user's listener needs root to make";
  second_.answer("/api/llm/v1/chat/completions", {200, "{}"});
  test::ForeignListener late(0, false, test::ForeignListener::Accepts::Late);
  ASSERT_GT(late.port(), 0);
  const std::string lateBase = "http://127.0.0.1:" + std::to_string(late.port());
  const auto followed = link(lateBase, serviceAt(second_.base(), "key-2"));
  const auto sent = finished(network_.post(requestTo(lateBase, "/api/llm/v1/chat/completions"), "secret"));
  EXPECT_EQ(sent->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
  ASSERT_EQ(second_.requests().size(), 1u);
  EXPECT_EQ(late.received(), "");
}

// Another user took the service's port: that listener gets connections but
// not a byte, and the request goes to the service found again.
TEST_F(FollowingTheServiceTest, SendsNothingToAnotherUsersListener) {
  if (!test::ForeignListener::possible()) GTEST_SKIP() << "another user's listener needs root to make";
  second_.answer("/api/llm/v1/chat/completions", {200, "{}"});
  test::ForeignListener other;
  ASSERT_GT(other.port(), 0);
  const std::string otherBase = "http://127.0.0.1:" + std::to_string(other.port());
  {
    const auto followed = link(otherBase, std::nullopt);
    const auto failed = finished(network_.post(requestTo(otherBase, "/api/llm/v1/chat/completions"), "secret"));
    EXPECT_EQ(failed->error(), QNetworkReply::ConnectionRefusedError);
    EXPECT_TRUE(failed->errorString().contains(QLatin1String("another user")));
  }
  const auto followed = link(otherBase, serviceAt(second_.base(), "key-2"));
  const auto sent = finished(network_.post(requestTo(otherBase, "/api/llm/v1/chat/completions"), "secret"));
  EXPECT_EQ(sent->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
  ASSERT_EQ(second_.requests().size(), 1u);
  EXPECT_EQ(second_.requests()[0].body, "secret");
  EXPECT_EQ(other.settledConnections(), 2);
  EXPECT_EQ(other.received(), "");
}

}  // namespace
}  // namespace vornel::account
