#include <gtest/gtest.h>

#include "account/auth_client.h"
#include "account/pkce.h"
#include "account/token_reply.h"
#include "local_http_server.h"
#include "memory_keychain_backend.h"
#include "basics/app_defaults.h"
#include "fixed_now.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

namespace vornel::account {
namespace {

using test::fixedNow;

class SignInTest : public ::testing::Test {
 protected:
  // The fixed clock turns expiry and verification times into exact values to compare. The
  // callbacks capture the fixture, so a client must not outlive it; the tests hold theirs as
  // locals.
  std::unique_ptr<AuthClient> makeClient() {
    AuthConfig config{QUrl(QString::fromStdString(server_.base())), QStringLiteral("anon-key")};
    AuthClient::Options options;
    options.clock = [] { return fixedNow; };
    options.openBrowser = [this](const QUrl &url) { opened_.append(url); };
    auto client = std::make_unique<AuthClient>(keychain_, defaults_, config, options);
    client->setOnSignIn([this] { ++signIns_; });
    return client;
  }
  // Reads through a new Keychain over the same backend, so it shows what was persisted and not
  // what the client holds in memory.
  std::optional<AuthSession> storedSession() {
    const auto bytes = Keychain(keychain_).get(QStringLiteral("session"));
    return bytes ? AuthSession::fromJson(*bytes) : std::nullopt;
  }
  // Signs in with the provider and hands back the callback with this code.
  void callBack(AuthClient &client, const QString &query) {
    // A fatal failure here leaves this helper but not the test that called it, which goes on to
    // its next line.
    ASSERT_TRUE(client.handleCallback(QUrl(QStringLiteral("vornel://auth/callback?") + query)));
  }
  // Runs the event loop until the condition holds, for 30 seconds at most; blocking the thread
  // instead would keep the reply from being delivered.
  bool waitFor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, 30000); }

  test::LocalHttpServer server_;
  MemoryKeychainBackend keychain_;
  // Must stay above defaults_, whose file path is taken from it during construction.
  QTemporaryDir dir_;
  shell::AppDefaults defaults_{dir_.filePath(QStringLiteral("settings.json"))};
  QList<QUrl> opened_;
  int signIns_ = 0;
};

TEST_F(SignInTest, ExchangeStoresTheSessionAndLetsTheUserIn) {
  // The reply gives both a lifetime and an absolute expiry; the session expected below carries the
  // absolute one, 1900000000.
  server_.answer("/auth/v1/token", {200, R"({"access_token":"at","refresh_token":"rt","expires_in":60,
      "expires_at":1900000000,"user":{"id":"u1","email":"a@b.c"}})"});
  auto client = makeClient();
  EXPECT_EQ(client->accessState(), AccountAccessState::signInRequired());
  client->signIn(AuthProvider::Google);
  ASSERT_EQ(opened_.size(), 1);
  // Read before the callback, because a completed exchange removes the verifier from the keychain.
  const QString verifier = QString::fromUtf8(*Keychain(keychain_).get(QStringLiteral("pkce.verifier")));
  // The browser's URL carries the challenge derived from the verifier; the verifier itself goes
  // out later, in the body of the exchange.
  EXPECT_TRUE(opened_[0].toString().contains(pkceChallenge(verifier)));

  callBack(*client, QStringLiteral("code=the-code"));
  ASSERT_TRUE(waitFor([&] { return signIns_ == 1; }));
  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].query, "grant_type=pkce");
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  EXPECT_EQ(requests[0].header("apikey"), "anon-key");
  EXPECT_FALSE(requests[0].hasHeader("Authorization"));
  const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(requests[0].body)).object();
  // Comparing the whole object also fails on a field too many.
  EXPECT_EQ(body, (QJsonObject{{"auth_code", "the-code"}, {"code_verifier", verifier}}));

  // The last two values are not in the reply: the provider is the one passed to signIn, and the
  // verification time is the client's clock.
  const AuthSession expected{QStringLiteral("at"),
                             QStringLiteral("rt"),
                             QDateTime::fromSecsSinceEpoch(1900000000, Qt::UTC),
                             QStringLiteral("u1"),
                             QStringLiteral("a@b.c"),
                             QStringLiteral("google"),
                             fixedNow};
  EXPECT_EQ(client->session(), expected);
  EXPECT_EQ(storedSession(), expected);
  EXPECT_EQ(client->accessState(), AccountAccessState::allowed());
  EXPECT_FALSE(client->lastError().has_value());
  EXPECT_FALSE(Keychain(keychain_).get(QStringLiteral("pkce.verifier")).has_value());
}

TEST_F(SignInTest, FailedExchangesShowTheirReason) {
  const QString unreadable = QStringLiteral("The data couldn't be read because it isn't in the correct format.");
  // A 201 fails even with a token in it. The reason is taken from the body where there is one,
  // with error_description ahead of message, and an empty body leaves the HTTP status. A 200 is
  // unreadable when expires_in is not whole (3600.5) or when a user comes without an id.
  struct Case {
    int status;
    const char *body;
    QString error;
  } cases[] = {
      {401, R"({"msg":"invalid code"})", QStringLiteral("Sign-in failed: invalid code")},
      {201, R"({"access_token":"at"})", QStringLiteral("Sign-in failed: HTTP 201")},
      {500, "", QStringLiteral("Sign-in failed: HTTP 500")},
      {400, R"({"error_description":"bad","message":"other"})", QStringLiteral("Sign-in failed: bad")},
      {200, R"({"access_token":"at","expires_in":3600.5})", unreadable},
      {200, R"({"access_token":"at","user":{"email":"a@b.c"}})", unreadable},
  };
  for (const Case &c : cases) {
    server_.answer("/auth/v1/token", {c.status, c.body});
    // A new client and a new signIn start each case without an error, so the wait ends on this
    // case's own error and not the one before.
    auto client = makeClient();
    client->signIn(AuthProvider::Apple);
    callBack(*client, QStringLiteral("code=x"));
    ASSERT_TRUE(waitFor([&] { return client->lastError().has_value(); })) << c.status;
    EXPECT_EQ(*client->lastError(), c.error) << c.body;
    EXPECT_FALSE(client->session().has_value());
    EXPECT_EQ(client->accessState(), AccountAccessState::signInRequired());
    EXPECT_EQ(signIns_, 0);
  }
}

TEST_F(SignInTest, ServiceErrorsAndReplaysSendNothing) {
  auto client = makeClient();
  client->signIn(AuthProvider::Google);
  // The callback holds an error and a code together: the error wins and the code is not exchanged.
  // The plus sign in the description is read as a space.
  callBack(*client, QStringLiteral("error=access_denied&error_description=Access+denied&code=x"));
  ASSERT_TRUE(waitFor([&] { return client->lastError().has_value(); }));
  EXPECT_EQ(*client->lastError(), QStringLiteral("Access denied"));
  // The verifier went with the error: the same callback cannot complete.
  callBack(*client, QStringLiteral("code=x"));
  // The first error is still set here, so the wait is for a different text and not just for an
  // error to be present.
  ASSERT_TRUE(waitFor([&] { return client->lastError() != QStringLiteral("Access denied"); }));
  EXPECT_EQ(*client->lastError(), QStringLiteral("Sign-in didn't complete — please try again."));
  // Both callbacks were turned down before anything went over the network.
  EXPECT_TRUE(server_.requests().empty());

  // A new sign-in clears the error before the browser opens.
  client->signIn(AuthProvider::Google);
  EXPECT_FALSE(client->lastError().has_value());
}

TEST_F(SignInTest, ARestartedClientExchangesWithTheStoredVerifier) {
  server_.answer("/auth/v1/token", {200, R"({"access_token":"at"})"});
  // This client is destroyed at the end of the statement, so what it knew survives only in the
  // keychain and the settings.
  makeClient()->signIn(AuthProvider::Microsoft);
  const QByteArray verifier = *Keychain(keychain_).get(QStringLiteral("pkce.verifier"));
  auto restarted = makeClient();
  callBack(*restarted, QStringLiteral("code=c"));
  ASSERT_TRUE(waitFor([&] { return restarted->session().has_value(); }));
  EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(server_.requests().at(0).body))
                .object()
                .value(QStringLiteral("code_verifier"))
                .toString()
                .toUtf8(),
            verifier);
  // The provider was chosen in the client that is gone, and the exchange does not bring it back.
  EXPECT_FALSE(restarted->session()->provider.has_value());
  // A reply with nothing but an access token is accepted: the refresh token and user id become
  // empty strings, and the expiry falls back to an hour, 3600 seconds, from the clock.
  EXPECT_EQ(restarted->session()->refreshToken, QString());
  EXPECT_EQ(restarted->session()->userId, QString());
  EXPECT_EQ(restarted->session()->expiresAt, fixedNow.addSecs(3600));
}

TEST_F(SignInTest, EveryVornelAddressIsACallback) {
  auto client = makeClient();
  // The scheme alone decides: another host, a path with a query and a form without slashes all
  // pass, while the https address below is refused.
  for (const char *url : {"vornel://auth/callback", "vornel://elsewhere/x?y=1", "vornel:opaque"})
    EXPECT_TRUE(AuthClient::isCallbackURL(QUrl(QString::fromLatin1(url)))) << url;
  EXPECT_FALSE(client->handleCallback(QUrl(QStringLiteral("https://auth.example/callback"))));
}

TEST_F(SignInTest, WithoutConfigurationNothingStarts) {
  AuthClient client(keychain_, defaults_, std::nullopt, {});
  client.signIn(AuthProvider::Apple);
  // The error is set before signIn returns, so there is nothing to wait for.
  EXPECT_EQ(client.lastError(), QStringLiteral("Sign-in isn't configured in this build."));
  EXPECT_TRUE(opened_.isEmpty());
}

// A throttled or timed-out refresh is not a rejected session.
TEST(TokenReply, RefreshFailures) {
  TokenRequestContext refresh{QStringLiteral("refresh_token"), std::nullopt, std::nullopt, fixedNow};
  // 400 and 401 mean the session is no longer valid; 408, 429 and 500 are failed exchanges. A
  // message in the body becomes the text, as with "revoked"; without one, the 400 gets the expiry
  // sentence and the others name their status.
  struct Case {
    int status;
    const char *body;
    AuthError expected;
  } cases[] = {
      {400, "", AuthError::invalidSession(QStringLiteral("Your session has expired — please sign in again."))},
      {401, R"({"message":"revoked"})", AuthError::invalidSession(QStringLiteral("revoked"))},
      {429, "", AuthError::exchangeFailed(QStringLiteral("HTTP 429"))},
      {408, "", AuthError::exchangeFailed(QStringLiteral("HTTP 408"))},
      {500, R"({"msg":"down"})", AuthError::exchangeFailed(QStringLiteral("down"))},
  };
  for (const Case &c : cases) {
    const TokenResult result = readTokenReply(c.status, c.body, refresh);
    // Checked first because std::get throws when the variant holds a session.
    ASSERT_TRUE(std::holds_alternative<AuthError>(result)) << c.status;
    EXPECT_EQ(std::get<AuthError>(result), c.expected) << c.status;
  }
}

TEST(TokenReply, RefreshKeepsWhatTheReplyLeavesOut) {
  const AuthSession previous{QStringLiteral("old"),   QStringLiteral("rt"),    fixedNow,    QStringLiteral("u1"),
                             QStringLiteral("a@b.c"), QStringLiteral("apple"), std::nullopt};
  // The context names google while the previous session says apple; the previous session's
  // provider is the one that must come through.
  TokenRequestContext refresh{QStringLiteral("refresh_token"), previous, QStringLiteral("google"), fixedNow};
  const TokenResult result = readTokenReply(200, R"({"access_token":"new","expires_in":120})", refresh);
  const AuthSession &session = std::get<AuthSession>(result);
  EXPECT_EQ(session.accessToken, QStringLiteral("new"));
  EXPECT_EQ(session.refreshToken, QStringLiteral("rt"));
  EXPECT_EQ(session.userId, QStringLiteral("u1"));
  EXPECT_EQ(session.email, QStringLiteral("a@b.c"));
  EXPECT_EQ(session.provider, QStringLiteral("apple"));
  // The new lifetime replaces the old expiry, counted from the context's time: 120 seconds after
  // fixedNow.
  EXPECT_EQ(session.expiresAt, fixedNow.addSecs(120));
  EXPECT_EQ(session.lastVerifiedAt, fixedNow);
}

}  // namespace
}  // namespace vornel::account
