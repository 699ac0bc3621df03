// The account half of the local service, through its HTTP interface:
// browser sign-in with a proof key, the token grants, and deletion.

#include "services_fixture.h"

#include <fstream>
#include <future>
#include <set>
#include <sstream>
#include <vector>

namespace vornel::services::test {
namespace {

// Each test starts the service itself and then talks to it over HTTP, as the application would.
// Time is the fixture's now_, which tests move forward by hand, so hours and months pass without
// waiting. The tests pass token replies around as whole JSON objects.
class AccountProtocolTest : public ServicesFixture {
 protected:
  // Sends the refresh token out of an earlier token reply and returns the raw result, so that
  // callers can check refusals as well as successes.
  httplib::Result refresh(const Json &tokens) const {
    return token("refresh_token", Json{{"refresh_token", tokens["refresh_token"]}}.dump());
  }
};

TEST_F(AccountProtocolTest, BrowserSignInYieldsTokensForTheProvidersLocalAccount) {
  start();
  const Json first = signIn("apple");
  EXPECT_EQ(first["token_type"], "bearer");
  EXPECT_EQ(first["expires_in"], 3600);
  // The expiry is also given as a point in time on the service's clock, which is the one the test
  // controls.
  EXPECT_EQ(first["expires_at"], now_.load() + 3600);
  EXPECT_EQ(first["access_token"].get<std::string>().size(), 43u);
  EXPECT_EQ(first["refresh_token"].get<std::string>().size(), 43u);
  EXPECT_EQ(first["user"]["email"], "ada@darkroom");
  EXPECT_FALSE(first["user"]["id"].get<std::string>().empty());

  // One account per provider: the same one again, another for another.
  const Json again = signIn("apple");
  // The provider alone picks the account here, so a second sign-in finds the same user but gets an
  // access token of its own.
  EXPECT_EQ(again["user"]["id"], first["user"]["id"]);
  EXPECT_NE(again["access_token"], first["access_token"]);
  EXPECT_NE(signIn("azure")["user"]["id"], first["user"]["id"]);
}

TEST_F(AccountProtocolTest, RefusesCodesThatDoNotProveTheSignIn) {
  start();
  // The request is a function so that its code is fetched only when the case runs. A code made
  // while the table is built would be older by then, and could be spent.
  struct Case {
    const char *name;
    std::function<httplib::Result(ServicesFixture &)> request;
    int status;
    std::string description;
  };
  // Defaults to the right key, so a case names only the part it gets wrong.
  const auto exchange = [](ServicesFixture &f, const std::string &code, const std::string &verifierText,
                           const std::string &key = anonKey) {
    return f.token("pkce", Json{{"auth_code", code}, {"code_verifier", verifierText}}.dump(), key);
  };
  // The cases run in order against one service and one clock. The expired case moves that clock
  // for all that follow, which does no harm because each later case that needs a code asks for a
  // new one.
  const std::vector<Case> cases = {
      {"wrong verifier", [&](auto &f) { return exchange(f, f.code(), std::string(86, 'w')); }, 400,
       "The code verifier does not match the code challenge."},
      {"code used twice",
       [&](auto &f) {
         const std::string code = f.code();
         // The first exchange has to succeed, or the refusal of the second would prove nothing
         // about reuse.
         EXPECT_EQ(exchange(f, code, verifier)->status, 200);
         return exchange(f, code, verifier);
       },
       400, "Invalid or used sign-in code."},
      {"code tried with a wrong verifier first",
       [&](auto &f) {
         const std::string code = f.code();
         // A failed exchange spends the code too. The right verifier comes too late afterwards, so
         // a verifier can't be found by trying several against one code.
         EXPECT_EQ(exchange(f, code, "wrong")->status, 400);
         return exchange(f, code, verifier);
       },
       400, "Invalid or used sign-in code."},
      {"expired code",
       [&](ServicesFixture &f) {
         const std::string code = f.code();
         // Moving on by exactly the lifetime is enough: a code is good only while its age is below
         // that value.
         f.now_ += PendingCodes::lifetime;
         return exchange(f, code, verifier);
       },
       400, "The sign-in code has expired."},
      {"unknown code", [&](auto &f) { return exchange(f, randomSecret(), verifier); }, 400,
       "Invalid or used sign-in code."},
      {"wrong apikey", [&](auto &f) { return exchange(f, f.code(), verifier, "other-key"); }, 401, "Invalid API key."},
      {"missing apikey", [&](auto &f) { return exchange(f, f.code(), verifier, ""); }, 401, "Invalid API key."},
      {"malformed JSON", [](auto &f) { return f.token("pkce", "{\"auth_code\":"); }, 400,
       "The request body is not a JSON object."},
      {"JSON that is no object", [](auto &f) { return f.token("pkce", "[]"); }, 400,
       "The request body is not a JSON object."},
      {"code of the wrong type", [](auto &f) { return f.token("pkce", R"({"auth_code":7,"code_verifier":"x"})"); }, 400,
       "auth_code and code_verifier are required."},
      {"unknown grant", [](auto &f) { return f.token("password", "{}"); }, 400,
       "The grant type must be pkce or refresh_token."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const auto reply = c.request(*this);
    // A result without a reply, as after a failed connection, must not be dereferenced, so this
    // stops the test first.
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, c.status);
    EXPECT_EQ(description(reply), c.description);
    EXPECT_EQ(reply->get_header_value("Content-Type"), "application/json");
  }
}

TEST_F(AccountProtocolTest, AuthorizeSendsCodesOnlyToTheApplication) {
  start();
  const std::string challenge = challengeFor(verifier);
  const std::vector<std::pair<std::string, std::string>> refused = {
      {authorizeQuery("apple", "https://attacker.example/callback"), "Sign-in may only return to vornel:// addresses."},
      {authorizeQuery("apple", "http://127.0.0.1/vornel://"), "Sign-in may only return to vornel:// addresses."},
      {authorizeQuery("apple", "vornel://auth/callback\r\nSet-Cookie: a=b"),
       "Sign-in may only return to vornel:// addresses."},
      {authorizeQuery("apple", ""), "Sign-in may only return to vornel:// addresses."},
      {authorizeQuery("apple", redirect, challenge, "plain"), "The code challenge method must be s256."},
      {authorizeQuery("apple", redirect, "short"), "The code challenge is missing or malformed."},
      {authorizeQuery("apple", redirect, std::string(43, '+')), "The code challenge is missing or malformed."},
      {authorizeQuery(""), "Unsupported provider."},
      {authorizeQuery("Apple%27"), "Unsupported provider."},
  };
  for (const auto &[query, text] : refused) {
    SCOPED_TRACE(query);
    const auto reply = client().Get(query);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 400);
    // The refusal is answered in place. A redirect, even one carrying an error, would send the
    // browser to the very address that was refused.
    EXPECT_FALSE(reply->has_header("Location"));
    EXPECT_EQ(description(reply), text);
  }
  // A query already on the callback address is kept.
  const auto reply = client().Get(authorizeQuery("google", "vornel://auth/callback?from=gate"));
  ASSERT_TRUE(reply);
  // With a start position of 0, rfind matches only at the beginning. The code is joined with &
  // because the address already has its question mark.
  EXPECT_EQ(reply->get_header_value("Location").rfind("vornel://auth/callback?from=gate&code=", 0), 0u);
}

TEST_F(AccountProtocolTest, RefreshTokensRotate) {
  start();
  const Json first = signIn();
  // Ten minutes pass so that the new expiry differs from the first one, which shows that it counts
  // from the refresh.
  now_ += 600;
  const auto rotated = refresh(first);
  ASSERT_TRUE(rotated);
  ASSERT_EQ(rotated->status, 200) << rotated->body;
  const Json second = Json::parse(rotated->body);
  EXPECT_NE(second["refresh_token"], first["refresh_token"]);
  EXPECT_EQ(second["expires_at"], now_.load() + 3600);
  EXPECT_EQ(second["user"]["id"], first["user"]["id"]);
  // A grant without its token is a bad request, not a crash or a new session.
  EXPECT_EQ(token("refresh_token", "{}")->status, 400);

  // A client whose reply was lost asks again with the old token, even much
  // later, and gets the same pair, which works.
  now_ += 7200;
  const auto again = refresh(first);
  ASSERT_EQ(again->status, 200) << again->body;
  const Json repeated = Json::parse(again->body);
  EXPECT_EQ(repeated["refresh_token"], second["refresh_token"]);
  EXPECT_EQ(repeated["access_token"], second["access_token"]);
  // The second access token was issued at 600 seconds and would have ended at 4200. The clock now
  // stands at 7800, yet the token gets past the check to the 503 for the missing AI server, so
  // repeating the grant must also renew its time.
  EXPECT_EQ(withBearer("POST", "/api/llm", repeated["access_token"])->status, 503);
  // Using the second refresh token moves the session on and leaves the first one two steps behind.
  const auto third = refresh(second);
  ASSERT_EQ(third->status, 200);

  // Once the new pair is used, the old token is a stale copy: it is refused
  // and ends the session, whoever holds it.
  const auto stale = refresh(first);
  EXPECT_EQ(stale->status, 400);
  EXPECT_EQ(description(stale), "Invalid Refresh Token: Already Used");
  // The third token was never used, and it fails only because the stale one ended the whole
  // session.
  EXPECT_EQ(refresh(Json::parse(third->body))->status, 400);
}

TEST_F(AccountProtocolTest, SessionsEndAfterThirtyDaysWithoutARefresh) {
  start();
  Json tokens = signIn();
  for (int month = 0; month < 3; ++month) {  // refreshed every 29 days: kept
    // Each step stops one day short of the limit. Three of them add up to far more than the limit,
    // so the time must count from the last refresh and not from the sign-in.
    now_ += AccountStore::sessionInactivity - 86400;
    const auto reply = refresh(tokens);
    ASSERT_EQ(reply->status, 200) << reply->body;
    // The next round has to use the new pair, since each refresh replaces the token it was given.
    tokens = Json::parse(reply->body);
  }
  // Exactly the full span without a refresh already ends the session.
  now_ += AccountStore::sessionInactivity;
  const auto expired = refresh(tokens);
  EXPECT_EQ(expired->status, 400);
  EXPECT_EQ(description(expired), "Invalid Refresh Token: Session Expired");
}

TEST_F(AccountProtocolTest, AccessTokensLastOneHour) {
  start();  // no AI server: a valid token gets as far as the 503
  const std::string access = signIn()["access_token"];
  // The token still works in its last second, 3599, and is refused at 3600.
  now_ += 3599;
  EXPECT_EQ(withBearer("POST", "/api/llm", access)->status, 503);
  now_ += 1;
  const auto expired = withBearer("POST", "/api/llm", access);
  EXPECT_EQ(expired->status, 401);
  EXPECT_EQ(expired->status, withBearer("DELETE", "/api/account", access)->status);
  // Without any credentials the answer is the same 401.
  EXPECT_EQ(client().Delete("/api/account")->status, 401);
}

TEST_F(AccountProtocolTest, DeletingTheAccountRevokesEverythingItHeld) {
  start();
  const Json tokens = signIn();
  const Json other = signIn("google");
  // The second account is there to show that deletion touches only the account whose token is
  // sent.
  const auto deleted = withBearer("DELETE", "/api/account", tokens["access_token"]);
  ASSERT_TRUE(deleted);
  EXPECT_EQ(deleted->status, 204);
  EXPECT_TRUE(deleted->body.empty());

  // This local name hides the fixture's refresh(), so the grant is sent through token() directly.
  const auto refresh = token("refresh_token", Json{{"refresh_token", tokens["refresh_token"]}}.dump());
  EXPECT_EQ(refresh->status, 400);
  // The access token still had time left, so this 401 comes from the deletion and not from expiry.
  EXPECT_EQ(withBearer("DELETE", "/api/account", tokens["access_token"])->status, 401);
  // Other providers' accounts stay; signing in again makes a new account.
  EXPECT_EQ(withBearer("POST", "/api/llm", other["access_token"])->status, 503);
  EXPECT_NE(signIn()["user"]["id"], tokens["user"]["id"]);
}

TEST_F(AccountProtocolTest, KeepsSecretsOnlyAsTheirHashes) {
  start();
  // The local variable hides the method of the same name even in its own initialiser, hence
  // this->.
  const std::string code = this->code();
  const auto reply = token("pkce", Json{{"auth_code", code}, {"code_verifier", verifier}}.dump());
  const Json tokens = Json::parse(reply->body);
  std::string stored;
  // SQLite in write-ahead mode keeps recent changes in the -wal file until they are moved into the
  // database, so looking at one file could miss them. A file that doesn't exist simply adds
  // nothing.
  for (const char *file : {"/accounts.db", "/accounts.db-wal"}) {
    std::ifstream in(folder_ + file, std::ios::binary);
    stored += std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Without this, the searches below for absent secrets would pass on files that were never read.
  ASSERT_FALSE(stored.empty());
  for (const std::string &secret :
       {tokens["access_token"].get<std::string>(), tokens["refresh_token"].get<std::string>()}) {
    EXPECT_EQ(stored.find(secret), std::string::npos);
    // Finding the hash shows that the tokens' records really are in the bytes searched, which
    // gives the check above its meaning.
    EXPECT_NE(stored.find(sha256Hex(secret)), std::string::npos);
  }
  // Sign-in codes never reach the file.
  EXPECT_EQ(stored.find(code), std::string::npos);
  // Not even the hash of a code is written.
  EXPECT_EQ(stored.find(sha256Hex(code)), std::string::npos);
}

TEST_F(AccountProtocolTest, ServesManySignInsAtOnce) {
  start();
  constexpr int clients = 24;
  std::vector<std::future<Json>> running;
  for (int i = 0; i < clients; ++i) {
    // The async policy gives every client its own thread, where the default could run them one
    // after another. The index is captured by value because the loop goes on changing it.
    running.push_back(std::async(std::launch::async, [this, i] {
      const Json tokens = signIn(i % 2 ? "apple" : "google");
      const auto refreshed = token("refresh_token", Json{{"refresh_token", tokens["refresh_token"]}}.dump());
      EXPECT_EQ(refreshed->status, 200);
      return Json::parse(refreshed->body);
    }));
  }
  // Sets drop duplicates, so their sizes tell how many different values came back: 24 access
  // tokens, but only two users. Twelve sign-ins at once for a provider must not create its account
  // twice.
  std::set<std::string> accessTokens;
  std::set<std::string> users;
  for (auto &result : running) {
    // get() also passes on an exception from the client's thread, such as a reply that could not
    // be parsed.
    const Json tokens = result.get();
    accessTokens.insert(tokens["access_token"].get<std::string>());
    users.insert(tokens["user"]["id"].get<std::string>());
  }
  EXPECT_EQ(accessTokens.size(), size_t(clients));
  EXPECT_EQ(users.size(), 2u);
}

TEST_F(AccountProtocolTest, RefusesOversizedAndUnknownRequests) {
  start();
  // One byte over the limit. The body is nothing but spaces, so if its size weren't checked first
  // the answer would be a 400 for bad JSON.
  const auto oversized = token("pkce", std::string(ServicesServer::bodyLimit + 1, ' '));
  ASSERT_TRUE(oversized);
  EXPECT_EQ(oversized->status, 413);
  EXPECT_EQ(description(oversized), "The request is too large.");
  const std::string access = signIn()["access_token"];
  // The AI endpoint takes up to 16 MiB: 2 MiB of JSON gets through to the
  // missing AI server, one byte over 16 MiB does not.
  const std::string large = "{\"padding\":\"" + std::string(2 << 20, 'x') + "\"}";
  EXPECT_EQ(withBearer("POST", "/api/llm", access, large)->status, 503);
  const auto tooLarge = withBearer("POST", "/api/llm", access, std::string(ServicesServer::aiBodyLimit + 1, ' '));
  ASSERT_TRUE(tooLarge);
  EXPECT_EQ(tooLarge->status, 413);
  // No AI server is set up, so a 400 here and not a 503 shows that the body is checked before the
  // server is looked for.
  EXPECT_EQ(withBearer("POST", "/api/llm", access, "{not json")->status, 400);

  // Some of these only extend a real path, so a known beginning is not enough to reach an
  // endpoint.
  for (const auto &path : {"/", "/auth/v1/admin/users", "/api/llm/v2", "/api/account/x"}) {
    SCOPED_TRACE(path);
    const auto reply = client().Get(path);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 404);
    EXPECT_EQ(description(reply), "Not found.");
  }
}

}  // namespace
}  // namespace vornel::services::test
