// The signed-in user and sign-out, as Supabase's own clients ask for them:
// getUser() is GET /auth/v1/user, signOut() POST /auth/v1/logout with a
// scope (global unless given), both with the key and the access token.

#include "services_fixture.h"

namespace vornel::services::test {
namespace {

class SignOutTest : public ServicesFixture {
 protected:
  // Takes a whole token reply but reads only its access_token, so an object with just that field
  // will do for a forged one.
  httplib::Result keyed(const std::string &method, const std::string &path, const Json &tokens,
                        const std::string &key = anonKey) const {
    httplib::Headers headers{{"apikey", key}, {"Authorization", "Bearer " + tokens["access_token"].get<std::string>()}};
    if (method == "GET") return client().Get(path, headers);
    return client().Post(path, headers, "", "application/json");
  }
  // Tells whether a session lives by really refreshing it: 200 if it does, 400 if it was ended.
  int refreshStatus(const Json &tokens) const {
    return token("refresh_token", Json{{"refresh_token", tokens["refresh_token"]}}.dump())->status;
  }
};

TEST_F(SignOutTest, GetUserAnswersTheSignedInUser) {
  start();
  const Json tokens = signIn("google");
  const auto user = keyed("GET", "/auth/v1/user", tokens);
  ASSERT_TRUE(user);
  ASSERT_EQ(user->status, 200) << user->body;
  const Json body = Json::parse(user->body);
  EXPECT_EQ(body["id"], tokens["user"]["id"]);
  EXPECT_EQ(body["email"], "ada@darkroom");
  EXPECT_EQ(body["aud"], "authenticated");
  EXPECT_EQ(body["app_metadata"]["provider"], "google");

  // A good token with a wrong key, then a good key with a bad token: neither is enough alone.
  EXPECT_EQ(keyed("GET", "/auth/v1/user", tokens, "other-key")->status, 401);
  EXPECT_EQ(keyed("GET", "/auth/v1/user", Json{{"access_token", "nonsense"}})->status, 401);
  // Moves the clock by exactly the lifetime, so a token issued at t must already be refused at t +
  // lifetime, not one tick later.
  now_ += AccountStore::accessLifetime;
  EXPECT_EQ(keyed("GET", "/auth/v1/user", tokens)->status, 401);
}

TEST_F(SignOutTest, SignOutRevokesTheSessionsItsScopeNames) {
  struct Case {
    const char *query;
    bool thisSessionEnds;
    bool otherSessionEnds;
  };
  const Case cases[] = {
      {"", true, true},
      {"?scope=global", true, true},
      {"?scope=local", true, false},
      {"?scope=others", false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.query);
    start();
    const Json mine = signIn();
    const Json other = signIn();  // the same account in another program
    // Another provider means another account, even though the service gives both the same email.
    // Its session must outlive every scope, global included.
    const Json otherAccount = signIn("google");
    const auto reply = keyed("POST", std::string("/auth/v1/logout") + c.query, mine);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 204) << reply->body;
    EXPECT_EQ(refreshStatus(mine), c.thisSessionEnds ? 400 : 200);
    // For "others" this access token must still work although the line above has just refreshed
    // its session.
    EXPECT_EQ(keyed("GET", "/auth/v1/user", mine)->status, c.thisSessionEnds ? 401 : 200);
    EXPECT_EQ(refreshStatus(other), c.otherSessionEnds ? 400 : 200);
    EXPECT_EQ(refreshStatus(otherAccount), 200);
    // Gives the next case an empty database and lets start() assign thread_ again, which would
    // terminate the program if the old thread were still joinable. After the last case the fixture
    // is left unstarted, which the framework's own TearDown accepts.
    TearDown();
    SetUp();
  }
}

TEST_F(SignOutTest, RefusesSignOutsItCannotAttribute) {
  start();
  const Json tokens = signIn();
  EXPECT_EQ(keyed("POST", "/auth/v1/logout", tokens, "other-key")->status, 401);
  EXPECT_EQ(keyed("POST", "/auth/v1/logout", Json{{"access_token", "nonsense"}})->status, 401);
  EXPECT_EQ(keyed("POST", "/auth/v1/logout?scope=everyone", tokens)->status, 400);
  // Checked last, so it shows that none of the three refusals ended the session on its way to the
  // error.
  EXPECT_EQ(refreshStatus(tokens), 200);
}

}  // namespace
}  // namespace vornel::services::test
