/*
 * Pins down the plain values behind signing in: keychain items, configuration, provider names, the
 * stored session, access states and the address the browser opens. The tests share no state except
 * the process environment, which the configuration test changes and clears again. Expected results
 * are mostly written out as literals, so a change to a stored key, a JSON field or a query
 * parameter fails here.
 */
#include <gtest/gtest.h>

#include "account/account_access_state.h"
#include "account/auth_config.h"
#include "account/auth_provider.h"
#include "account/auth_session.h"
#include "account/keychain.h"
#include "account/pkce.h"
#include "memory_keychain_backend.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

namespace vornel::account {
namespace {

// Both services use the item name "session", so only the service part of the key keeps "theirs"
// from being read, overwritten or removed.
TEST(Keychain, ItemsOfTheServiceOnly) {
  MemoryKeychainBackend backend;
  backend.write(QStringLiteral("other.service"), QStringLiteral("session"), "theirs");
  Keychain keychain(backend);
  EXPECT_EQ(Keychain::service(), QStringLiteral("com.vornel.Vornel.auth"));
  EXPECT_FALSE(keychain.get(QStringLiteral("session")).has_value());
  EXPECT_TRUE(keychain.set("one", QStringLiteral("session")));
  // Setting an existing item replaces it, so the read below gives "two".
  EXPECT_TRUE(keychain.set("two", QStringLiteral("session")));
  EXPECT_EQ(keychain.get(QStringLiteral("session")), QByteArray("two"));
  keychain.remove(QStringLiteral("session"));
  // Removing an item that was never set has to pass quietly.
  keychain.remove(QStringLiteral("never.set"));
  EXPECT_FALSE(keychain.get(QStringLiteral("session")).has_value());
  EXPECT_EQ(backend.read(QStringLiteral("other.service"), QStringLiteral("session")), QByteArray("theirs"));
}

// Clears the variables in its destructor, so they are gone even when a failed ASSERT leaves the
// test early. It unsets them and does not bring back earlier values.
class EnvironmentGuard {
 public:
  ~EnvironmentGuard() {
    qunsetenv("VORNEL_SUPABASE_URL");
    qunsetenv("VORNEL_SUPABASE_ANON_KEY");
  }
};

TEST(AuthConfig, EnvironmentFirstThenTheBuild) {
  EnvironmentGuard guard;
  const std::optional<QString> builtURL = QStringLiteral("https://auth.example");
  const std::optional<QString> builtKey = QStringLiteral("anon");
  // Values from the shell that runs the tests would otherwise win over the built ones.
  qunsetenv("VORNEL_SUPABASE_URL");
  qunsetenv("VORNEL_SUPABASE_ANON_KEY");
  ASSERT_TRUE(AuthConfig::load(builtURL, builtKey).has_value());
  EXPECT_EQ(AuthConfig::load(builtURL, builtKey)->supabaseURL, QUrl(QStringLiteral("https://auth.example")));
  // A variable that is set but empty still counts as set: the empty address replaces the built one
  // and leaves nothing configured, although the built key still applies.
  qputenv("VORNEL_SUPABASE_URL", "");
  EXPECT_FALSE(AuthConfig::load(builtURL, builtKey).has_value());

  // REPLACE marks a value nobody filled in, and its case matters: replace.example is accepted.
  // QUrl lower-cases hosts, so the mark has to be looked for in the text before it is parsed.
  struct Case {
    const char *url;
    const char *key;
    bool configured;
  } cases[] = {
      {"https://auth.example", "anon", true},    {"https://REPLACE.example", "anon", false},
      {"https://replace.example", "anon", true}, {"https://auth.example", "REPLACE_ME", false},
      {"https://auth.example", "", false},       {"http://exa mple.com", "anon", false},
  };
  for (const Case &c : cases) {
    qputenv("VORNEL_SUPABASE_URL", c.url);
    qputenv("VORNEL_SUPABASE_ANON_KEY", c.key);
    EXPECT_EQ(AuthConfig::load(std::nullopt, std::nullopt).has_value(), c.configured) << c.url << " " << c.key;
  }
}

TEST(AuthProvider, RawValuesAndNames) {
  EXPECT_EQ(authProviderFromRawValue(QStringLiteral("azure")), AuthProvider::Microsoft);
  EXPECT_EQ(authProviderDisplayName(AuthProvider::Microsoft), QStringLiteral("Microsoft"));
  // Lookup is exact: neither the everyday name nor another case of a raw value is accepted.
  EXPECT_FALSE(authProviderFromRawValue(QStringLiteral("microsoft")).has_value());
  EXPECT_FALSE(authProviderFromRawValue(QStringLiteral("Apple")).has_value());
}

TEST(AuthSession, JsonWithAndWithoutTheOptionals) {
  const AuthSession minimal{QStringLiteral("access"),
                            QString(),
                            fromReferenceSeconds(800000000.25),
                            QStringLiteral("user-1"),
                            std::nullopt,
                            std::nullopt,
                            std::nullopt};
  const QJsonObject written = QJsonDocument::fromJson(minimal.toJson()).object();
  // QJsonObject sorts its keys, so this order says nothing about the order of writing. Unset
  // optionals are left out, while the empty refresh token is still written.
  EXPECT_EQ(written.keys(), (QStringList{"accessToken", "expiresAt", "refreshToken", "userId"}));
  // The expiry is stored as a number of seconds, with its fraction kept.
  EXPECT_DOUBLE_EQ(written.value(QStringLiteral("expiresAt")).toDouble(), 800000000.25);
  EXPECT_EQ(AuthSession::fromJson(minimal.toJson()), minimal);

  AuthSession full = minimal;
  full.email = QStringLiteral("a@b.c");
  full.provider = QStringLiteral("google");
  // The 600 milliseconds make the comparison fail if a round trip kept whole seconds only.
  full.lastVerifiedAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 600), Qt::UTC);
  EXPECT_EQ(AuthSession::fromJson(full.toJson()), full);

  // In turn: an expiry given as text, a missing refresh token (empty would do), an email of the
  // wrong type, and text that is no JSON.
  for (const char *bad :
       {R"({"accessToken":"a","refreshToken":"","expiresAt":"2026-01-01","userId":"u"})",
        R"({"accessToken":"a","expiresAt":1,"userId":"u"})",
        R"({"accessToken":"a","refreshToken":"","expiresAt":1,"userId":"u","email":3})", "not json"}) {
    EXPECT_FALSE(AuthSession::fromJson(QByteArray(bad)).has_value()) << bad;
  }
  // A null optional reads as absent, and unknown keys such as "x" are ignored.
  EXPECT_TRUE(
      AuthSession::fromJson(R"({"accessToken":"a","refreshToken":"","expiresAt":1,"userId":"u","email":null,"x":1})")
          .has_value());
}

TEST(AccountAccessState, NoMessageDiffersFromAnEmptyOne) {
  // A null QString equals an empty one, so the two states can differ only by whether a message is
  // present.
  EXPECT_NE(AccountAccessState::signInRequired(), AccountAccessState::signInRequired(QString()));
  EXPECT_EQ(AccountAccessState::signInRequired(QStringLiteral("x")),
            AccountAccessState::signInRequired(QStringLiteral("x")));
  EXPECT_TRUE(AccountAccessState::offlineGrace().canEnterApp());
  EXPECT_FALSE(AccountAccessState::checking().canEnterApp());
}

TEST(Pkce, ChallengeVerifierAndAuthorizeAddress) {
  // The example pair of RFC 7636: the challenge is the verifier's SHA-256 in base64url without
  // padding, so 32 bytes become 43 characters.
  const QString verifier = QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
  const QString challenge = QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  EXPECT_EQ(pkceChallenge(verifier), challenge);
  const QString random = *randomVerifier();
  // 86 characters are what 64 bytes give in unpadded base64url: 512 bits at 6 a character, rounded
  // up.
  EXPECT_EQ(random.size(), 86);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]+$")).match(random).hasMatch());
  EXPECT_NE(random, *randomVerifier());

  const AuthConfig config{QUrl(QStringLiteral("https://auth.example")), QStringLiteral("anon")};
  // Microsoft goes out as "azure" and asks for scopes, which the Google address below does not.
  // The address carries the challenge, not the verifier.
  EXPECT_EQ(authorizeURL(config, AuthProvider::Microsoft, verifier)->toString(QUrl::FullyEncoded),
            QStringLiteral("https://auth.example/auth/v1/authorize?provider=azure&redirect_to=vornel://auth/callback"
                           "&code_challenge=") +
                challenge + QStringLiteral("&code_challenge_method=s256&scopes=openid%20email%20profile"));
  EXPECT_EQ(authorizeURL(config, AuthProvider::Google, verifier)->toString(QUrl::FullyEncoded),
            QStringLiteral("https://auth.example/auth/v1/authorize?provider=google&redirect_to=vornel://auth/callback"
                           "&code_challenge=") +
                challenge + QStringLiteral("&code_challenge_method=s256"));
  // A path in the configured address is kept in front of the endpoint, and its own query does not
  // come before the provider.
  const AuthConfig withPath{QUrl(QStringLiteral("https://host.example/base?x=1")), QStringLiteral("anon")};
  EXPECT_TRUE(authorizeURL(withPath, AuthProvider::Apple, verifier)
                  ->toString()
                  .startsWith(QStringLiteral("https://host.example/base/auth/v1/authorize?provider=apple&")));
}

}  // namespace
}  // namespace vornel::account
