/*
 * Checks how the account client decides whether a user may enter the app, and how it refreshes,
 * adopts, ends and deletes a session. Each test puts a session into an in-memory keychain, sets
 * canned replies on a local HTTP server and then drives a real AuthClient against both. The
 * client's clock is a field of the fixture, so expiry and grace periods are exact and do not
 * depend on the time of the run. Answers arrive through the Qt event loop, so the tests wait on a
 * condition before they look at the outcome. A session usually has to be stored before its client
 * is made; a client that already exists takes one up through adoptStoredSession.
 */
#include <gtest/gtest.h>

#include "account/auth_client.h"
#include "account/entitlements.h"
#include "local_http_server.h"
#include "memory_keychain_backend.h"
#include "basics/app_defaults.h"
#include "fixed_now.h"

#include <QFutureWatcher>
#include <QTemporaryDir>
#include <QTest>

namespace vornel::account {
namespace {

using test::fixedNow;
constexpr qint64 day = 86400;

class AccessTest : public ::testing::Test {
 protected:
  // Cleared on both sides of a test: a value from the surrounding environment must not reach the
  // client, nor one set by a deletion test the tests after it.
  void SetUp() override { qunsetenv("VORNEL_ACCOUNT_BASE"); }
  void TearDown() override { qunsetenv("VORNEL_ACCOUNT_BASE"); }

  // The expiry counts from fixedNow, so a negative secondsLeft makes a session that has already
  // expired. No verified time means the account was never verified.
  AuthSession session(const std::optional<QDateTime> &verified, qint64 secondsLeft = 3600) const {
    return AuthSession{QStringLiteral("at"),
                       QStringLiteral("rt"),
                       fixedNow.addSecs(secondsLeft),
                       QStringLiteral("u1"),
                       QStringLiteral("a@b.c"),
                       QStringLiteral("google"),
                       verified};
  }
  void store(const AuthSession &stored) { Keychain(keychain_).set(stored.toJson(), QStringLiteral("session")); }
  // Without a base the client talks to the local server; a test that wants it offline passes an
  // address of its own.
  std::unique_ptr<AuthClient> makeClient(std::optional<std::string> base = std::nullopt) {
    const QString address = QString::fromStdString(base.value_or(server_.base()));
    AuthClient::Options options;
    // Reads now_ at every call, so a test that moves now_ also moves the time of a client it has
    // already made.
    options.clock = [this] { return now_; };
    auto client =
        std::make_unique<AuthClient>(keychain_, defaults_, AuthConfig{QUrl(address), QStringLiteral("anon")}, options);
    client->setOnSignIn([this] { ++signIns_; });
    return client;
  }
  // Runs the event loop until the check has an outcome; false means it was still checking after 30
  // seconds.
  bool settled(const AuthClient &client) {
    return QTest::qWaitFor([&] { return client.accessState().kind != AccountAccessState::Kind::Checking; }, 30000);
  }
  std::optional<QString> token(AuthClient &client) {
    QFuture<std::optional<QString>> future = client.validAccessToken();
    // EXPECT and not ASSERT, since a fatal assertion cannot stand in a function that returns a
    // value.
    EXPECT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 30000));
    return future.result();
  }
  size_t tokenRequests() const {
    size_t count = 0;
    for (const auto &request : server_.requests()) count += request.path == "/auth/v1/token";
    return count;
  }

  test::LocalHttpServer server_;
  MemoryKeychainBackend keychain_;
  QTemporaryDir dir_;
  // Takes its path from dir_, which must therefore stay declared above it.
  shell::AppDefaults defaults_{dir_.filePath(QStringLiteral("settings.json"))};
  QDateTime now_ = fixedNow;
  int signIns_ = 0;
};

// Being offline, a 500 and a 429 all leave the decision to the age of the last verification: up to
// and including 30 days the user gets in, after that not. A 400 is a refusal of the session itself
// and overrides the grace, even one day after a verification.
TEST_F(AccessTest, VerificationFollowsTheOfflineGrace) {
  const auto connect =
      AccountAccessState::signInRequired(QStringLiteral("Connect to the internet to verify your account."));
  // Nothing is expected to listen on port 1, so the connection fails without leaving this
  // computer.
  const std::string offline = "http://127.0.0.1:1";
  struct Case {
    const char *name;
    std::optional<qint64> verifiedSecondsAgo;
    std::optional<test::LocalHttpServer::Reply> reply;  // none: offline
    AccountAccessState expected;
  } cases[] = {
      {"offline 29 days", 29 * day, std::nullopt, AccountAccessState::offlineGrace()},
      {"offline exactly 30 days", 30 * day, std::nullopt, AccountAccessState::offlineGrace()},
      {"offline 31 days", 31 * day, std::nullopt, connect},
      {"offline never verified", std::nullopt, std::nullopt, connect},
      {"500 within grace", 1 * day, test::LocalHttpServer::Reply{500, ""}, AccountAccessState::offlineGrace()},
      {"429 beyond grace", 31 * day, test::LocalHttpServer::Reply{429, ""}, connect},
      {"400 without message", 1 * day, test::LocalHttpServer::Reply{400, ""},
       AccountAccessState::signInRequired(QStringLiteral("Your session has expired — please sign in again."))},
      {"400 with message", 1 * day, test::LocalHttpServer::Reply{400, R"({"msg":"Refresh token revoked"})"},
       AccountAccessState::signInRequired(QStringLiteral("Refresh token revoked"))},
      {"200", 40 * day, test::LocalHttpServer::Reply{200, R"({"access_token":"new"})"}, AccountAccessState::allowed()},
  };
  for (const Case &c : cases) {
    keychain_.items.clear();
    // For the boundary case the verified time is 30 * 86400 = 2592000 seconds before fixedNow. The
    // client's clock also stands at fixedNow, so the age is exactly 30 days, which a running clock
    // would already have passed.
    store(session(c.verifiedSecondsAgo ? std::optional(fixedNow.addSecs(-*c.verifiedSecondsAgo)) : std::nullopt));
    if (c.reply) server_.answer("/auth/v1/token", *c.reply);
    auto client = makeClient(c.reply ? std::nullopt : std::optional(offline));
    EXPECT_EQ(client->accessState(), AccountAccessState::checking()) << c.name;
    client->verifyAppAccessAtLaunch();
    ASSERT_TRUE(settled(*client)) << c.name;
    EXPECT_EQ(client->accessState(), c.expected) << c.name;
    // Only a 400 removes the session. A user refused for being offline too long keeps it, in
    // memory and in the keychain, so that a later attempt can still succeed.
    const bool rejected = c.reply && c.reply->status == 400;
    EXPECT_EQ(client->isSignedIn(), !rejected) << c.name;
    EXPECT_EQ(Keychain(keychain_).get(QStringLiteral("session")).has_value(), !rejected) << c.name;
  }
}

TEST_F(AccessTest, VerificationWithoutSessionOrConfiguration) {
  auto client = makeClient();
  client->verifyAppAccessAtLaunch();
  EXPECT_EQ(client->accessState(), AccountAccessState::signInRequired());
  store(session(fixedNow));
  // A session is stored by now, yet the missing configuration decides the outcome and its message.
  AuthClient unconfigured(keychain_, defaults_, std::nullopt, {});
  unconfigured.verifyAppAccessAtLaunch();
  EXPECT_EQ(unconfigured.accessState(),
            AccountAccessState::signInRequired(QStringLiteral("Sign-in isn't configured in this build.")));
}

TEST_F(AccessTest, RetryAfterTheServiceIsBackLetsTheUserIn) {
  // Never verified, so the 503 below finds no grace to fall back on and the user stays out until
  // the second attempt.
  store(session(std::nullopt));
  server_.answer("/auth/v1/token", {503, ""});
  auto client = makeClient();
  client->verifyAppAccessAtLaunch();
  ASSERT_TRUE(settled(*client));
  EXPECT_FALSE(client->canEnterApp());
  server_.answer("/auth/v1/token", {200, R"({"access_token":"new"})"});
  client->verifyAppAccessAtLaunch();
  ASSERT_TRUE(settled(*client));
  EXPECT_EQ(client->accessState(), AccountAccessState::allowed());
  EXPECT_EQ(client->session()->accessToken, QStringLiteral("new"));
  // The reply held nothing but an access token: the refresh token and the e-mail address are
  // carried over from the stored session.
  EXPECT_EQ(client->session()->refreshToken, QStringLiteral("rt"));
  EXPECT_EQ(client->session()->email, QStringLiteral("a@b.c"));
  EXPECT_EQ(client->providerDisplayName(), QStringLiteral("Google"));
}

TEST_F(AccessTest, AccessTokensRefreshOnlyNearExpiryAndShareOneRequest) {
  // One second above the limit: with 61 seconds left the stored token is handed out without a
  // request, with 60 it is refreshed.
  store(session(fixedNow, 61));
  auto client = makeClient();
  EXPECT_EQ(token(*client), QStringLiteral("at"));
  EXPECT_EQ(tokenRequests(), 0u);

  keychain_.items.clear();
  store(session(fixedNow, 60));
  // The delay of 300 ms keeps the first refresh under way while the other two calls are made, so
  // that they have a request to share.
  server_.answer("/auth/v1/token",
                 {200, R"({"access_token":"fresh","expires_in":3600})", std::chrono::milliseconds(300)});
  auto nearExpiry = makeClient();
  QList<QFuture<std::optional<QString>>> futures;
  for (int i = 0; i < 3; ++i) futures.append(nearExpiry->validAccessToken());
  for (auto &future : futures) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return future.isFinished(); }, 30000));
    EXPECT_EQ(future.result(), QStringLiteral("fresh"));
  }
  // The first half of the test sent none, so this one request served all three futures.
  EXPECT_EQ(tokenRequests(), 1u);
}

// With 10 seconds left a refresh is due. The same 400 that ends the session during verification
// only leaves this caller without a token.
TEST_F(AccessTest, AFailedRefreshAnswersNoneAndSignsNobodyOut) {
  store(session(fixedNow, 10));
  server_.answer("/auth/v1/token", {400, ""});
  auto client = makeClient();
  EXPECT_EQ(token(*client), std::nullopt);
  EXPECT_TRUE(client->isSignedIn());
}

TEST_F(AccessTest, SignOutForgetsTheSessionAndTheAllowanceOnly) {
  defaults_.setValue(shell::AppStorageKeys::aiRemaining, 3);
  defaults_.setValue(shell::AppStorageKeys::aiLimit, 5);
  defaults_.setValue(shell::AppStorageKeys::aiLastServerConfirm, fixedNow);
  // The only item in the keychain here, so finding it empty below shows that sign-out removes the
  // verifier as well.
  Keychain(keychain_).set("v", QStringLiteral("pkce.verifier"));
  AuthClient unconfigured(keychain_, defaults_, std::nullopt, {});
  // Without a configuration this fails at once and sets the error, which sign-out is then expected
  // to leave in place.
  unconfigured.signIn(AuthProvider::Apple);
  ASSERT_TRUE(unconfigured.lastError().has_value());
  unconfigured.signOut();
  EXPECT_TRUE(keychain_.items.isEmpty());
  EXPECT_FALSE(defaults_.contains(shell::AppStorageKeys::aiRemaining));
  EXPECT_FALSE(defaults_.contains(shell::AppStorageKeys::aiLimit));
  EXPECT_TRUE(defaults_.contains(shell::AppStorageKeys::aiLastServerConfirm));
  EXPECT_EQ(unconfigured.accessState(), AccountAccessState::signInRequired());
  EXPECT_TRUE(unconfigured.lastError().has_value());
}

// A verification the service answers only after sign-out must not sign the
// user back in.
TEST_F(AccessTest, AnAnswerAfterSignOutIsNotStored) {
  store(session(fixedNow));
  server_.answer("/auth/v1/token", {200, R"({"access_token":"late"})", std::chrono::milliseconds(500)});
  auto client = makeClient();
  client->verifyAppAccessAtLaunch();
  // Sign-out has to fall between the request and its delayed answer; before the request was sent,
  // there would be no late answer to ignore.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !server_.requests().empty(); }, 30000));
  client->signOut();
  // Twice the reply's delay, so the late answer has had time to arrive before the state is
  // checked.
  QTest::qWait(1000);
  EXPECT_FALSE(client->isSignedIn());
  EXPECT_EQ(client->accessState(), AccountAccessState::signInRequired());
  EXPECT_TRUE(keychain_.items.isEmpty());
}

// Signing out ends the session at the service too, with an access token
// the service still takes: an expired one is refreshed first.
TEST_F(AccessTest, SignOutEndsTheSessionAtTheService) {
  server_.answer("/auth/v1/token", {200, R"({"access_token":"fresh","refresh_token":"rt2","expires_in":3600})"});
  server_.answer("/auth/v1/logout", {204, ""});
  for (const qint64 secondsLeft : {3600, -10}) {
    SCOPED_TRACE(secondsLeft);
    keychain_.items.clear();
    store(session(fixedNow, secondsLeft));
    // The server keeps its requests from one round to the next, so each round counts from here.
    const size_t before = server_.requests().size();
    auto client = makeClient();
    client->signOut();
    // A token with 3600 seconds left is used as it is, for one request; one that expired 10
    // seconds ago takes two, the refresh and then the logout.
    const size_t expected = secondsLeft > 0 ? 1 : 2;
    ASSERT_TRUE(QTest::qWaitFor([&] { return server_.requests().size() >= before + expected; }, 30000));
    QTest::qWait(100);  // nothing more
    const auto requests = server_.requests();
    ASSERT_EQ(requests.size() - before, expected);
    const auto &logout = requests.back();
    EXPECT_EQ(logout.path, "/auth/v1/logout");
    EXPECT_EQ(logout.method, "POST");
    EXPECT_EQ(logout.query, "scope=local");
    EXPECT_EQ(logout.header("apikey"), "anon");
    EXPECT_EQ(logout.header("Authorization"), secondsLeft > 0 ? "Bearer at" : "Bearer fresh");
    EXPECT_FALSE(client->isSignedIn());
  }
}

TEST_F(AccessTest, AdoptionPicksUpAStoredSessionOnce) {
  auto client = makeClient();
  client->adoptStoredSession();
  EXPECT_FALSE(client->isSignedIn());
  store(session(fixedNow));
  // The client's clock moves on by 61 seconds between the two looks at the keychain, so this does
  // not show what an earlier second call would find.
  now_ = now_.addSecs(61);
  client->adoptStoredSession();
  EXPECT_EQ(client->accessState(), AccountAccessState::allowed());
  EXPECT_EQ(signIns_, 1);
  // Adopting again while signed in must not report a second sign-in.
  client->adoptStoredSession();
  EXPECT_EQ(signIns_, 1);
  // Sign-out also clears the stored session; otherwise the next adoption would bring the user
  // straight back.
  client->signOut();
  now_ = now_.addSecs(61);
  client->adoptStoredSession();
  EXPECT_FALSE(client->isSignedIn());
}

TEST_F(AccessTest, DeletionAtTheAccountEndpoint) {
  // Set before the client is made. The address is used as it stands: the DELETE goes to
  // /api/account itself.
  qputenv("VORNEL_ACCOUNT_BASE", QByteArray::fromStdString(server_.base() + "/api/account"));
  struct Case {
    test::LocalHttpServer::Reply reply;
    std::optional<QString> error;
  } cases[] = {
      {{204, ""}, std::nullopt},
      {{500, ""}, QStringLiteral("Could not delete your account: HTTP 500")},
      {{400, R"({"message":"x"})"}, QStringLiteral("Could not delete your account: x")},
  };
  for (const Case &c : cases) {
    keychain_.items.clear();
    store(session(fixedNow));
    server_.answer("/api/account", c.reply);
    auto client = makeClient();
    bool finished = false;
    std::optional<AuthError> failure;
    // The callback gets no error on success. The text of a failure takes the message from the
    // reply's body when there is one, else the HTTP status.
    client->deleteAccount([&](std::optional<AuthError> error) {
      failure = error;
      finished = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 30000));
    EXPECT_EQ(failure ? std::optional(failure->description()) : std::nullopt, c.error);
    // A failed deletion keeps the user signed in; only the 204 ends the session.
    EXPECT_EQ(client->isSignedIn(), c.error.has_value());
  }
  const auto request = server_.requests().back();
  EXPECT_EQ(request.method, "DELETE");
  EXPECT_EQ(request.header("Authorization"), "Bearer at");
  // Unlike the logout request, this one carries the session's token without the key.
  EXPECT_FALSE(request.hasHeader("apikey"));
}

TEST_F(AccessTest, DeletionWithoutTokenOrAddressSendsNothing) {
  // The first round has no session and so no token; the second has one, but the space in the host
  // name makes the address invalid. Both must still call back, with the same error.
  for (const bool withSession : {false, true}) {
    keychain_.items.clear();
    if (withSession) {
      store(session(fixedNow));
      qputenv("VORNEL_ACCOUNT_BASE", "http://exa mple/api");
    }
    auto client = makeClient();
    std::optional<AuthError> failure;
    bool finished = false;
    client->deleteAccount([&](std::optional<AuthError> error) {
      failure = error;
      finished = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 30000));
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->description(), QStringLiteral("Unexpected response from the sign-in server."));
  }
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(AccessTest, EntitlementsFollowTheSession) {
  auto client = makeClient();
  Entitlements entitlements(*client, defaults_);
  EXPECT_EQ(entitlements.check(Entitlements::Capability::AiGenerate),
            Entitlements::Decision::deny(Entitlements::DenyReason::NeedsSignIn));
  EXPECT_EQ(Entitlements::message(Entitlements::DenyReason::NeedsSignIn),
            QStringLiteral("Sign in to generate your first preset free"));
  // The token expired 100 seconds ago, yet AI use is allowed: being signed in is what counts here,
  // not the token's remaining time.
  store(session(fixedNow, -100));
  auto expired = makeClient();
  Entitlements signedIn(*expired, defaults_);
  EXPECT_EQ(signedIn.check(Entitlements::Capability::AiGenerate), Entitlements::Decision::allow());

  // Stored text that is not a date reads as no confirmation at all.
  defaults_.setValue(shell::AppStorageKeys::aiLastServerConfirm, QStringLiteral("yesterday"));
  EXPECT_FALSE(signedIn.lastServerConfirm().has_value());
  signedIn.noteServerConfirm();
  ASSERT_TRUE(signedIn.lastServerConfirm().has_value());
  // The confirmation is stamped with the system's time, not the fixture's now_, hence a tolerance
  // of a minute instead of an exact value.
  EXPECT_LT(std::abs(signedIn.lastServerConfirm()->secsTo(QDateTime::currentDateTimeUtc())), 60);
}

}  // namespace
}  // namespace vornel::account
