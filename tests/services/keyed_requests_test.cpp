// A leaked access token alone gets nothing: every request that acts on an
// account carries the install's key beside the token, and without it is
// refused before it acts, in the form of the endpoint's other errors.

#include "local_http_server.h"
#include "services_fixture.h"

namespace vornel::services::test {
namespace {

const std::string keyedCompletion = R"({"choices":[{"message":{"role":"assistant","content":"{}"}}]})";

class KeyedRequestsTest : public ServicesFixture {};

TEST_F(KeyedRequestsTest, RequestsActingOnTheAccountNeedTheKeyBesideTheToken) {
  vornel::test::LocalHttpServer upstream;
  upstream.answer("/v1/chat/completions", {200, keyedCompletion});
  ServiceSettings settings;
  settings.llmUpstream = LlmUpstream::parse(upstream.base());
  // Five leaves room to count: had a refused prompt used up any of the allowance, the one accepted
  // prompt at the end would not leave 4.
  settings.monthlyLimit = 5;
  start(settings);
  const Json tokens = signIn();
  const std::string access = tokens["access_token"];
  // One code serves the refused exchanges and the last, accepted one, so a refusal that spent it
  // would show there.
  const std::string exchange = Json{{"auth_code", code()}, {"code_verifier", verifier}}.dump();
  const std::string prompt = R"({"messages":[{"role":"user","content":"warmer"}]})";

  struct Case {
    const char *name;
    std::string method;
    std::string path;
    std::string body;
    ErrorForm form;
  };
  const Case cases[] = {
      {"AI", "POST", "/api/llm", prompt, ErrorForm::openAi},
      {"AI at OpenAI's path", "POST", "/api/llm/v1/chat/completions", prompt, ErrorForm::openAi},
      {"the signed-in user", "GET", "/auth/v1/user", "", ErrorForm::account},
      {"sign-out", "POST", "/auth/v1/logout", "", ErrorForm::account},
      {"refresh", "POST", "/auth/v1/token?grant_type=refresh_token",
       Json{{"refresh_token", tokens["refresh_token"]}}.dump(), ErrorForm::account},
      {"code exchange", "POST", "/auth/v1/token?grant_type=pkce", exchange, ErrorForm::account},
      {"account deletion", "DELETE", "/api/account", "", ErrorForm::web},
  };
  const std::string text = "Invalid API key.";
  // The whole body is compared, so a refusal with a missing or additional field fails too.
  // OpenAI's form repeats the text at the top level and inside its error object.
  const std::map<ErrorForm, Json> refusal = {
      {ErrorForm::account, {{"error", "invalid_api_key"}, {"error_description", text}}},
      {ErrorForm::web, {{"message", text}}},
      {ErrorForm::openAi, {{"message", text}, {"error", {{"message", text}, {"type", "authentication_error"}}}}},
  };
  for (const Case &c : cases) {
    // No key, an unrelated one, the real key with a character added, and the real key without its
    // first: a match on only the beginning or the end of the key would let one of the last two
    // through.
    for (const std::string &key : {std::string(), std::string("other-key"), anonKey + "x", anonKey.substr(1)}) {
      SCOPED_TRACE(std::string(c.name) + ", key \"" + key + "\"");
      httplib::Headers headers{{"Authorization", "Bearer " + access}};
      // The empty string stands for a request without the header, not for a header with an empty
      // value.
      if (!key.empty()) headers.emplace("apikey", key);
      const auto reply = c.method == "GET"      ? client().Get(c.path, headers)
                         : c.method == "DELETE" ? client().Delete(c.path, headers)
                                                : client().Post(c.path, headers, c.body, "application/json");
      ASSERT_TRUE(reply);
      EXPECT_EQ(reply->status, 401);
      // With exceptions off, a body that is not JSON parses to a discarded value, which fails the
      // comparison instead of throwing out of the loop.
      EXPECT_EQ(Json::parse(reply->body, nullptr, false), refusal.at(c.form));
    }
  }

  // None of them acted: the session, the account, its allowance and the
  // code are all as they were.
  EXPECT_TRUE(upstream.requests().empty());
  // The same access token, now with the key: 200 means that the refused sign-out left its session
  // and the refused deletion its account.
  const auto user = client().Get("/auth/v1/user", {{"apikey", anonKey}, {"Authorization", "Bearer " + access}});
  ASSERT_TRUE(user);
  EXPECT_EQ(user->status, 200);
  const auto ai = withBearer("POST", "/api/llm", access, prompt);
  ASSERT_TRUE(ai);
  EXPECT_EQ(ai->status, 200);
  // 5 allowed less this one prompt; the eight refused ones (two paths, four keys each) took
  // nothing.
  EXPECT_EQ(ai->get_header_value("X-Vornel-AI-Remaining"), "4");
  EXPECT_EQ(token("pkce", exchange)->status, 200);
}

}  // namespace
}  // namespace vornel::services::test
