// The AI endpoint of the local service: forwarding to the user's
// OpenAI-compatible server, the monthly allowance, and the service's own
// answers when that server is missing or failing.

#include "local_http_server.h"
#include "services_fixture.h"

namespace vornel::services::test {
namespace {

// The content is itself JSON inside a string. The service must hand it back with its escapes
// untouched, and the tests compare it as text.
const std::string completion = R"({"choices":[{"message":{"role":"assistant","content":"{\"exposure\":0.5}"}}]})";
// The model named here must not reach the server, while the other fields must arrive as they are.
const std::string appRequest =
    R"({"model":"placeholder","messages":[{"role":"user","content":"warmer"}],"temperature":0.3,"max_tokens":1800})";

// These tests put a small local HTTP server in the place of the user's AI server, so they can
// choose its answers and look at what the service sent it. The service is started with settings
// that point at it.
class AiForwardingTest : public ServicesFixture {
 protected:
  // The one-second timeout keeps the case of a slow server short. The monthly limit can be set low
  // so that a few requests use it up.
  ServiceSettings withUpstream(const std::string &address, std::int64_t limit = 50) {
    ServiceSettings settings;
    settings.llmUpstream = LlmUpstream::parse(address);
    settings.llmModel = "local-model";
    settings.llmApiKey = "upstream-key";
    settings.monthlyLimit = limit;
    settings.upstreamTimeout = std::chrono::seconds(1);
    return settings;
  }
};

TEST_F(AiForwardingTest, ForwardsTheRequestWithTheModelAndPassesTheAnswerBack) {
  vornel::test::LocalHttpServer upstream;
  upstream.answer("/v1/chat/completions", {200, completion});
  start(withUpstream(upstream.base(), 3));
  const std::string access = signIn()["access_token"];

  int remaining = 3;
  // Both paths lead to the same endpoint and draw on the same allowance, so the second request
  // continues the count of the first.
  for (const std::string path : {"/api/llm/v1/chat/completions", "/api/llm"}) {
    SCOPED_TRACE(path);
    const auto reply = withBearer("POST", path, access, appRequest);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->body, completion);
    // The count is lowered before it is compared, because the header already includes the request
    // being answered: 2 after the first, 1 after the second.
    EXPECT_EQ(reply->get_header_value("X-Vornel-AI-Remaining"), std::to_string(--remaining));
    EXPECT_EQ(reply->get_header_value("X-Vornel-AI-Limit"), "3");
  }
  const auto requests = upstream.requests();
  ASSERT_EQ(requests.size(), 2u);
  // Compared as parsed JSON, so the order of the keys doesn't matter. Only the model may differ
  // from what the application sent.
  Json expected = Json::parse(appRequest);
  expected["model"] = "local-model";
  EXPECT_EQ(Json::parse(requests[0].body), expected);
  // The server gets its own key in place of the user's access token, which must stay within the
  // service.
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer upstream-key");
}

TEST_F(AiForwardingTest, RefusesOnceTheMonthlyAllowanceIsUsedUp) {
  vornel::test::LocalHttpServer upstream;
  upstream.answer("/v1/chat/completions", {200, completion});
  start(withUpstream(upstream.base(), 2));
  const std::string access = signIn()["access_token"];
  EXPECT_EQ(withBearer("POST", "/api/llm", access, appRequest)->status, 200);
  EXPECT_EQ(withBearer("POST", "/api/llm", access, appRequest)->status, 200);

  const auto refused = withBearer("POST", "/api/llm", access, appRequest);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 402);
  EXPECT_EQ(refused->get_header_value("X-Vornel-AI-Remaining"), "0");
  EXPECT_EQ(refused->get_header_value("X-Vornel-AI-Limit"), "2");
  EXPECT_EQ(description(refused), "This month's AI allowance is used up; it renews next month.");
  EXPECT_EQ(Json::parse(refused->body)["error"]["type"], "insufficient_quota");
  // The refused request was turned away before forwarding, so the server still counts two.
  EXPECT_EQ(upstream.requests().size(), 2u);
  // Each account has its own allowance, renewed with the calendar month
  // (the clock stands at 15 January, 08:00 UTC).
  EXPECT_EQ(withBearer("POST", "/api/llm", signIn("google")["access_token"], appRequest)->status, 200);
  now_ += 16 * 86400 + 15 * 3600;  // 31 January, 23:00
  // Signing in again is needed because an access token lasts only an hour. The new token doesn't
  // bring a new allowance: the account's use is still counted in January.
  EXPECT_EQ(withBearer("POST", "/api/llm", signIn()["access_token"], appRequest)->status, 402);
  // One more hour brings the clock to midnight UTC on 1 February, the first moment of the new
  // month.
  now_ += 3600;
  const std::string nextMonth = signIn()["access_token"];
  const auto renewed = withBearer("POST", "/api/llm", nextMonth, appRequest);
  EXPECT_EQ(renewed->status, 200);
  // A full allowance of two, less this request. Nothing is carried over from January.
  EXPECT_EQ(renewed->get_header_value("X-Vornel-AI-Remaining"), "1");
}

TEST_F(AiForwardingTest, AnswersForAMissingOrFailingServer) {
  vornel::test::LocalHttpServer failing;
  failing.answer("/v1/chat/completions", {500, R"({"error":"model not loaded"})"});
  vornel::test::LocalHttpServer unauthorised;
  unauthorised.answer("/v1/chat/completions", {401, R"({"error":"bad key"})"});
  vornel::test::LocalHttpServer confused;
  confused.answer("/v1/chat/completions", {200, R"({"status":"loading model"})"});
  vornel::test::LocalHttpServer slow;
  // Three seconds are well past the one-second timeout that withUpstream() sets.
  slow.answer("/v1/chat/completions", {200, completion, std::chrono::seconds(3)});
  // A port that was just free: nothing answers there.
  std::string dead;
  {
    // The server lives only within this block. Its port is released at the end, while the address
    // stays in dead.
    vornel::test::LocalHttpServer gone;
    dead = gone.base();
  }
  struct Case {
    const char *name;
    // Empty means that the service starts with default settings, which name no server.
    std::optional<std::string> upstream;
    int status;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no server named", std::nullopt, 503,
       "AI isn't set up on this computer: name an OpenAI-compatible server in VORNEL_LLM_UPSTREAM."},
      {"nothing listening", dead, 502, "The AI server at " + dead + " did not answer: could not connect."},
      {"no reply in time", slow.base(), 502, "The AI server at " + slow.base() + " did not answer: no reply in time."},
      {"an answer that is no chat completion", confused.base(), 502,
       "The AI server at " + confused.base() + " answered with no chat completion."},
      {"server error", failing.base(), 502, "The AI server at " + failing.base() + " answered HTTP 500."},
      // Never a 401: the application would sign its account out.
      {"server refuses its key", unauthorised.base(), 502,
       "The AI server at " + unauthorised.base() + " answered HTTP 401."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // With an allowance of one, a failure that was counted would turn the second attempt into a
    // 402.
    start(c.upstream ? withUpstream(*c.upstream, 1) : ServiceSettings{});
    const std::string access = signIn()["access_token"];
    for (int attempt = 0; attempt < 2; ++attempt) {  // a failure uses no allowance
      const auto reply = withBearer("POST", "/api/llm", access, appRequest);
      ASSERT_TRUE(reply);
      EXPECT_EQ(reply->status, c.status);
      EXPECT_EQ(description(reply), c.message);
      // OpenAI's clients read the error object.
      const Json error = Json::parse(reply->body)["error"];
      EXPECT_EQ(error["message"], c.message);
      EXPECT_EQ(error["type"], "server_error");
      // No allowance was used, so no count is reported.
      EXPECT_FALSE(reply->has_header("X-Vornel-AI-Remaining"));
    }
    // Each case needs a service with its own settings, so the fixture is taken down and set up by
    // hand. It must end set up, because the test framework calls TearDown() once more after the
    // test.
    TearDown();
    SetUp();
  }
}

// The program asks its service once at launch whether AI can be answered,
// so that it promises no generations that every request would refuse.
TEST_F(AiForwardingTest, TheKeyedHealthCheckTellsWhetherAiIsSetUp) {
  const struct {
    const char *name;
    // The address is parsed beforehand, since this goes straight into the settings. Nothing
    // listens there, and the check must report a named server without needing it to answer.
    std::optional<LlmUpstream> upstream;
    bool setUp;
  } cases[] = {
      {"no server named", std::nullopt, false},
      {"a server named", LlmUpstream::parse("http://127.0.0.1:8080/v1"), true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    ServiceSettings settings;
    settings.llmUpstream = c.upstream;
    start(settings);
    const auto reply = client().Get("/auth/v1/health", httplib::Headers{{"apikey", anonKey}});
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    // The whole body is compared, so an added field would fail too. The extra parentheses keep the
    // macro from splitting the braces at their commas.
    EXPECT_EQ(Json::parse(reply->body), (Json{{"name", "vornel-services"}, {"ai", {{"setUp", c.setUp}}}}));
    // Nothing of it without the key.
    const auto anonymous = client().Get("/auth/v1/health");
    ASSERT_TRUE(anonymous);
    EXPECT_EQ(anonymous->status, 401);
    TearDown();
    SetUp();
  }
}

TEST_F(AiForwardingTest, NeedsAValidBearerToken) {
  vornel::test::LocalHttpServer upstream;
  // The server is set up although it should never be asked: without one, a 503 could hide a
  // missing check of the token.
  start(withUpstream(upstream.base()));
  // In turn: no token, a token the service never issued, and the wrong scheme with a value as long
  // as a real token. The API key is right each time, so it can't be the cause of the refusal.
  for (const auto &headers :
       {httplib::Headers{{"apikey", anonKey}},
        httplib::Headers{{"apikey", anonKey}, {"Authorization", "Bearer nonsense"}},
        httplib::Headers{{"apikey", anonKey}, {"Authorization", "Basic " + std::string(43, 'a')}}}) {
    const auto reply = client().Post("/api/llm", headers, appRequest, "application/json");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 401);
    EXPECT_FALSE(description(reply).empty());
    // The same text is given in both forms, for the application and for clients that read OpenAI's
    // error object.
    EXPECT_EQ(Json::parse(reply->body)["error"]["message"], description(reply));
  }
  EXPECT_TRUE(upstream.requests().empty());
}

TEST(LlmUpstreamTest, FindsTheChatCompletionsEndpoint) {
  // An address may stop at the host, at /v1 or at the full endpoint, and only what is missing is
  // added. So /api becomes /api/v1/chat/completions, while a path that already ends in
  // /chat/completions is kept. An empty expectation means the address is refused: wrong scheme, no
  // scheme or no host.
  const std::vector<std::pair<std::string, std::optional<std::pair<std::string, std::string>>>> cases = {
      {"http://127.0.0.1:8080", {{"http://127.0.0.1:8080", "/v1/chat/completions"}}},
      {"http://127.0.0.1:8080/", {{"http://127.0.0.1:8080", "/v1/chat/completions"}}},
      {"http://localhost:11434/v1", {{"http://localhost:11434", "/v1/chat/completions"}}},
      {"https://llm.example/openai/v1/chat/completions", {{"https://llm.example", "/openai/v1/chat/completions"}}},
      {"http://gpu-box:8000/api", {{"http://gpu-box:8000", "/api/v1/chat/completions"}}},
      {"ftp://127.0.0.1", std::nullopt},
      {"127.0.0.1:8080", std::nullopt},
      {"http://", std::nullopt},
  };
  for (const auto &[address, expected] : cases) {
    SCOPED_TRACE(address);
    const auto parsed = LlmUpstream::parse(address);
    ASSERT_EQ(parsed.has_value(), expected.has_value());
    // Both are empty here, as the line above made sure, so there are no parts to compare.
    if (!parsed) continue;
    EXPECT_EQ(parsed->origin, expected->first);
    EXPECT_EQ(parsed->path, expected->second);
    // The address is kept just as it was given, down to a closing slash that the origin drops.
    EXPECT_EQ(parsed->address, address);
  }
}

}  // namespace
}  // namespace vornel::services::test
