/*
 * Drives PresetAgentSession through whole runs: a prompt becomes a request body, a local HTTP
 * server answers it, and the edit read from the answer lands in the open session as one history
 * step. In most runs a scripted engine builds the body and reads the answer, recording both inputs
 * in lists shared by the tests. Runs are asynchronous, so a test that starts one has settle()
 * carry it to its end before checking the outcome. The account client is set up before
 * makeAgent(), and the server's answer before generate(). Smaller tables check the pure helpers
 * for temperature, quota headers, labels and addresses.
 */
#include "agent_fixture.h"
#include "basics/service_addresses.h"
#include "document/json_support.h"

#include <QThread>

#include <gtest/gtest.h>

namespace vornel::presets {
namespace {

using Kind = AIRunStatus::Kind;
using test::answered;
using test::ok;
using test::path;
using test::ScriptedAIEngine;
using test::storedSession;

// The names used below without a declaration, such as server, session, settings, auth,
// entitlements and posts(), come from the base fixture.
class AgentTest : public test::AgentFixture {};

// Follows one signed-in run from end to end. The prompt is typed with white space around it, and
// the trimmed form must appear in the engine input, the history label and lastPrompt().
TEST_F(AgentTest, APromptBecomesOneUndoableEditOfTheOpenPhoto) {
  signIn();
  PresetAgentSession &ai = makeAgent();
  // Kept as a copy from before the run, because the proposal must name this recipe as its base
  // after the session has moved on.
  const bridge::Recipe before = session.doc().recipe;
  const qsizetype steps = session.history().size();
  ai.generate(QStringLiteral("  brighter\t"), session);
  // The status changes within generate() itself, before the event loop has delivered anything.
  EXPECT_EQ(ai.status(), AIRunStatus::running());
  ASSERT_TRUE(settle());

  // This has to stop the test on failure, since the next line indexes the list.
  ASSERT_EQ(posts().size(), 1u);
  const auto request = posts()[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, path);
  EXPECT_EQ(request.header("Content-Type"), "application/json");
  EXPECT_EQ(request.header("X-Vornel-Client"), ai::clientId().toStdString());
  EXPECT_EQ(request.header("Authorization"), "Bearer T");
  EXPECT_EQ(request.body, *ScriptedAIEngine::builtBody) << "depth 0 goes out as the engine wrote it";
  ASSERT_EQ(ScriptedAIEngine::buildInputs.size(), 1u);
  // The engine gets the trimmed prompt together with the recipe as it stood before the edit, both
  // values still at 0.0.
  EXPECT_EQ(ScriptedAIEngine::buildInputs[0],
            R"({"prompt":"brighter","recipe":{"contrast":0.0,"exposure":0.0},"model":"placeholder","maxTokens":1800})");
  ASSERT_EQ(ScriptedAIEngine::readInputs.size(), 1u);
  // The text taken from the server's answer is read against the same unedited recipe that the
  // request was built from.
  EXPECT_EQ(ScriptedAIEngine::readInputs[0],
            R"({"content":"brighter please","recipe":{"contrast":0.0,"exposure":0.0}})");

  EXPECT_EQ(ai.status(), AIRunStatus::done(QStringLiteral("Brighter.")));
  // One run is one history step, so a single undo takes back the whole edit.
  EXPECT_EQ(session.history().size(), steps + 1);
  EXPECT_EQ(session.history().last().label(), QStringLiteral("AI: brighter"));
  EXPECT_EQ(session.doc().recipe.value(QStringLiteral("exposure")), 0.5);
  ASSERT_TRUE(ai.proposal());
  // The proposal keeps both ends of the edit: the recipe it started from and the one now in the
  // session.
  EXPECT_EQ(ai.proposal()->base, before);
  EXPECT_EQ(ai.proposal()->proposed, session.doc().recipe);
  ASSERT_EQ(ai.takes().size(), 1);
  EXPECT_EQ(ai.takes()[0].photoPath, session.photoPath());
  // The account side gets its server confirmation from a successful answer to a signed-in run.
  EXPECT_TRUE(entitlements->lastServerConfirm().has_value());
  EXPECT_EQ(ai.lastPrompt(), QStringLiteral("brighter"));
}

// The same prompt sent again raises the variation depth by one, so the five requests have depths 0
// to 4. Only four of the five resulting takes are kept.
TEST_F(AgentTest, RepeatedPromptsAreHotterVariationsThatCollectTakes) {
  PresetAgentSession &ai = makeAgent();
  for (int i = 0; i < 5; ++i) {
    ai.generate(QStringLiteral("warmer"), session);
    ASSERT_TRUE(settle());
  }
  const auto sent = posts();
  ASSERT_EQ(sent.size(), 5u);
  EXPECT_EQ(sent[0].body, *ScriptedAIEngine::builtBody);
  // The third request has depth 2, which gives 0.3 + 0.15 * 2 = 0.6.
  EXPECT_EQ(bridge::Json::parse(sent[2].body)["temperature"], 0.6);
  EXPECT_FALSE(sent[0].hasHeader("Authorization")) << "no account client, no token";
  EXPECT_EQ(ai.takes().size(), 4);
  const QString newest = ai.takes().last().id;

  ai.generate(QStringLiteral("cooler"), session);
  // A different prompt clears the takes inside generate(), before its own answer has arrived.
  EXPECT_TRUE(ai.takes().isEmpty());
  ASSERT_TRUE(settle());
  EXPECT_EQ(posts().back().body, *ScriptedAIEngine::builtBody) << "a new prompt starts at depth 0";
  EXPECT_EQ(ai.promptHistory(), (QStringList{"warmer", "cooler"}));
  EXPECT_NE(ai.takes().last().id, newest);
}

// variationBody adds 0.15 for each step of depth to the body's temperature and stops at 1.0: from
// 0.3, depth 7 would give 1.35 and yields 1.0. A missing or non-numeric temperature counts as 0.3.
// Depth 0, and bodies that are not a JSON object, come back unchanged.
TEST_F(AgentTest, VariationTemperature) {
  const QByteArray engine = R"({"model":"m","temperature":0.3})";
  struct Case {
    QByteArray body;
    int depth;
    std::optional<double> temperature;  // none: sent unchanged
  };
  // Some expectations are written as sums because the comparison is exact: in doubles 0.3 + 0.15 *
  // 4 falls just below 0.9, so the literal 0.9 would not match.
  const Case cases[] = {
      {engine, 0, std::nullopt}, {engine, 1, 0.3 + 0.15},
      {engine, 2, 0.6},          {engine, 4, 0.3 + 0.15 * 4},
      {engine, 7, 1.0},          {"{}", 2, 0.6},
      {"{}", 0, std::nullopt},   {R"({"temperature":"hot"})", 1, 0.3 + 0.15},
      {"[1]", 3, std::nullopt},  {"not json", 3, std::nullopt},
  };
  for (const Case &c : cases) {
    const QByteArray sent = ai::variationBody(c.body, c.depth);
    // Unchanged means byte for byte. Comparing parsed values would miss a rewritten body, and the
    // row that is not JSON could not be parsed at all.
    if (!c.temperature) {
      EXPECT_EQ(sent, c.body) << c.body.toStdString() << " at " << c.depth;
      continue;
    }
    EXPECT_EQ(bridge::Json::parse(sent.toStdString())["temperature"].get<double>(), *c.temperature)
        << c.body.toStdString() << " at " << c.depth;
  }
  // The number is also checked as text: it goes out as 0.6, with no trailing digits and no spaces
  // added.
  EXPECT_EQ(ai::variationBody("{}", 2), R"({"temperature":0.6})");
}

// A quota header counts only when the whole value is an optional sign and digits that fit in 64
// bits. Surrounding spaces, a fraction or an empty value give nothing, and a number too large is
// dropped, not clamped to the largest one.
TEST_F(AgentTest, QuotaHeaderValues) {
  const std::pair<QByteArray, std::optional<qint64>> cases[] = {
      {"12", 12},
      {"+7", 7},
      {"-3", -3},
      {" 7", std::nullopt},
      {"7 ", std::nullopt},
      {"3.5", std::nullopt},
      {"x", std::nullopt},
      {"", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"9223372036854775807", INT64_MAX},
  };
  for (const auto &[header, value] : cases) EXPECT_EQ(ai::quotaValue(header), value) << header.toStdString();
}

// Each row pairs one server reply with the state it must leave behind: status, stored quota,
// pending prompt and sign-in. Every failing row must also leave the history as it was.
TEST_F(AgentTest, RepliesEndTheRunAsTheirStatusSays) {
  const QString signInFirst = QStringLiteral("Sign in to generate your first preset free");
  struct Case {
    const char *name;
    bool signedIn;
    vornel::test::LocalHttpServer::Reply reply;
    std::optional<std::string> readEdit;  // the scripted engine reading
    AIRunStatus status;
    // No value means that the setting must be absent after the run, not that it goes unchecked.
    std::optional<qint64> remaining = std::nullopt;
    std::optional<qint64> limit = std::nullopt;
    // Set where the prompt must be kept as the pending one, so that it can run after a sign-in.
    bool parked = false;
    // Looked at only when the row has an account client; the other rows have no sign-in state to
    // check.
    bool signedOutAfter = false;
  };
  using Reply = vornel::test::LocalHttpServer::Reply;
  // A complete edit apart from the "reset" key. Its row expects the unparsable-edit text, so that
  // key is required and not taken as false.
  const std::string noReset = R"({"ok":{"recipe":{"exposure":0.5},"explanation":"x"}})";
  // A 401 has two meanings. With an account it ends the session and signs out; without one it
  // parks the prompt, with a text taken from "message", then "error" if that is empty, then a
  // fixed sentence. Quota headers match in either letter case. They are stored from a 402 reply as
  // well as from a success, but the 429 row expects its remaining count of 5 to be ignored.
  const Case cases[] = {
      {"quota", false, ok({{"x-vornel-ai-remaining", "12"}, {"X-VORNEL-AI-LIMIT", "50"}}), std::nullopt,
       AIRunStatus::done("Brighter."), 12, 50},
      {"bad quota", false, ok({{"X-Vornel-AI-Remaining", "3.5"}, {"X-Vornel-AI-Limit", "x"}}), std::nullopt,
       AIRunStatus::done("Brighter."), std::nullopt, std::nullopt},
      {"expired", true, Reply{401, "{}"}, std::nullopt,
       AIRunStatus::error("Your session has expired — please sign in again."), std::nullopt, std::nullopt, false, true},
      {"needs account, message", false, Reply{401, R"({"message":"Sign in first","error":"e"})"}, std::nullopt,
       AIRunStatus::needsEntitlement("Sign in first"), std::nullopt, std::nullopt, true},
      {"needs account, error", false, Reply{401, R"({"message":"","error":"Nope"})"}, std::nullopt,
       AIRunStatus::needsEntitlement("Nope"), std::nullopt, std::nullopt, true},
      {"needs account, empty", false, Reply{401, ""}, std::nullopt, AIRunStatus::needsEntitlement(signInFirst),
       std::nullopt, std::nullopt, true},
      {"out of credits", true, Reply{402, "{}", std::chrono::milliseconds(0), {{"X-Vornel-AI-Remaining", "0"}}},
       std::nullopt, AIRunStatus::outOfCredits(), 0, std::nullopt},
      {"rate limit", false, Reply{429, "{}", std::chrono::milliseconds(0), {{"X-Vornel-AI-Remaining", "5"}}},
       std::nullopt, AIRunStatus::error("Rate limit reached — try again later"), std::nullopt, std::nullopt},
      {"server error", false, Reply{500, "{}"}, std::nullopt, AIRunStatus::error("Server error (500)")},
      {"not json", false, Reply{200, "<html>"}, std::nullopt, AIRunStatus::error(ai::unavailableText)},
      {"no choices", false, Reply{200, R"({"choices":[]})"}, std::nullopt, AIRunStatus::error(ai::unavailableText)},
      {"no message", false, Reply{200, R"({"choices":[{}]})"}, std::nullopt, AIRunStatus::error(ai::unavailableText)},
      {"empty content", false, Reply{200, R"({"choices":[{"message":{"content":""}}]})"}, std::nullopt,
       AIRunStatus::error(ai::unavailableText)},
      {"no edit", false, ok(), R"({"err":{"code":"parse","message":"no edit"}})",
       AIRunStatus::error(ai::unparsableEditText)},
      {"no reset", false, ok(), noReset, AIRunStatus::error(ai::unparsableEditText)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedAIEngine::reset();
    // Rows without an edit of their own use the scripted answer that reset() has just put back,
    // the one that ends in "Brighter.".
    if (c.readEdit) ScriptedAIEngine::readEdit = c.readEdit;
    // Both quota values are removed and the not-set-up flag is raised, so that whatever the checks
    // find afterwards was written by this row's run.
    settings.remove(shell::AppStorageKeys::aiRemaining);
    settings.remove(shell::AppStorageKeys::aiLimit);
    settings.setValue(shell::AppStorageKeys::aiNotSetUp, true);
    auth.reset();
    entitlements.reset();
    // The other rows go on without an account client. Their request is still sent, and it is the
    // server's reply that asks for an account.
    if (c.signedIn) signIn();
    server.answer(path, c.reply);
    PresetAgentSession &ai = makeAgent();
    const qsizetype steps = session.history().size();
    ai.generate(QStringLiteral("brighter"), session);
    ASSERT_TRUE(settle());
    EXPECT_EQ(ai.status(), c.status);
    EXPECT_EQ(settings.contains(shell::AppStorageKeys::aiRemaining), c.remaining.has_value());
    // Tests the optional and not its number, so the expected 0 of the out-of-credits row is
    // compared as well.
    if (c.remaining) {
      EXPECT_EQ(settings.integer(shell::AppStorageKeys::aiRemaining), *c.remaining);
    }
    EXPECT_EQ(settings.contains(shell::AppStorageKeys::aiLimit), c.limit.has_value());
    // Only a service with an AI server reports an allowance.
    EXPECT_EQ(settings.truth(shell::AppStorageKeys::aiNotSetUp), !c.remaining && !c.limit);
    if (c.limit) {
      EXPECT_EQ(settings.integer(shell::AppStorageKeys::aiLimit), *c.limit);
    }
    EXPECT_EQ(ai.pendingPrompt(), c.parked ? std::optional<QString>("brighter") : std::nullopt);
    if (auth) {
      EXPECT_EQ(auth->isSignedIn(), !c.signedOutAfter);
    }
    if (c.status.kind != Kind::Done) {
      EXPECT_EQ(session.history().size(), steps) << "a failed run records nothing";
    }
  }
}

// A cancel must take effect within the call: the status is idle when cancel() returns, and the
// answer, due only after 1500 ms, is never handed to the engine for reading.
TEST_F(AgentTest, CancelStopsTheRequestAtOnceAndAppliesNothing) {
  server.answer(path, {200, answered, std::chrono::milliseconds(1500)});
  PresetAgentSession &ai = makeAgent();
  const qsizetype steps = session.history().size();
  ai.generate(QStringLiteral("brighter"), session);
  // The cancel has to meet a request that is already at the server, so the test waits for it to
  // arrive. The 30 seconds are only an upper bound.
  vornel::test::runEventLoopUntil([this] { return !posts().empty(); }, 30000);
  // The request stays under way; the GUI thread holding still means no
  // answer is taken in before the cancel, however loaded the machine is.
  QThread::msleep(100);
  ai.cancel();
  EXPECT_EQ(ai.status(), AIRunStatus::idle());
  // Events left over from the abort get their turn here. If the abort were taken for a failed
  // request, the status would change from idle to an error.
  vornel::test::runEventLoopFor(200);
  EXPECT_EQ(ai.status(), AIRunStatus::idle());
  EXPECT_EQ(session.history().size(), steps);
  EXPECT_TRUE(ScriptedAIEngine::readInputs.empty());
}

TEST_F(AgentTest, AServerThatDoesNotAnswerInTimeFailsWithTheTimeOutText) {
  server.answer(path, {200, answered, std::chrono::milliseconds(1500)});
  // The limit of 150 ms lies far below the server's delay of 1500 ms, so the time-out comes first
  // even with some slack on either side.
  PresetAgentSession &ai = makeAgent(std::nullopt, 150);
  ai.generate(QStringLiteral("brighter"), session);
  ASSERT_TRUE(settle());
  EXPECT_EQ(ai.status(), AIRunStatus::error(ai::timedOutText));
}

// Starting a run while another is under way aborts the older one. The abort must not surface as an
// error, and the older prompt must not reach the history.
TEST_F(AgentTest, ASecondPromptReplacesTheFirstRunWhichThenTouchesNothing) {
  server.answer(path, {200, answered, std::chrono::milliseconds(300)});
  PresetAgentSession &ai = makeAgent();
  const qsizetype steps = session.history().size();
  ai.generate(QStringLiteral("first"), session);
  // Without this wait the first request might not have left yet, and there would be no exchange
  // for the second prompt to abort.
  vornel::test::runEventLoopUntil([this] { return !posts().empty(); }, 30000);
  QList<AIRunStatus> seen;
  // Connected before the second prompt, so that each status reported during the change of runs is
  // collected and not only the final one.
  QObject::connect(&ai, &PresetAgentSession::statusChanged, [&] { seen << ai.status(); });
  ai.generate(QStringLiteral("second"), session);
  ASSERT_TRUE(settle());
  const AIRunStatus done = AIRunStatus::done(QStringLiteral("Brighter."));
  EXPECT_EQ(ai.status(), done);
  for (const AIRunStatus &status : seen)
    EXPECT_TRUE(status == AIRunStatus::running() || status == done)
        << "the first run's abort is no failure of the second: " << status.text.toStdString();
  // Two prompts but a single step: only the second run applied its edit.
  EXPECT_EQ(session.history().size(), steps + 1);
  EXPECT_EQ(session.history().last().label(), QStringLiteral("AI: second"));
}

// The edit was meant for the photo that was open when the prompt was sent, so it is dropped when
// another has taken its place. The remaining count says nothing about the photo and is stored all
// the same.
TEST_F(AgentTest, ARunWhosePhotoWasReplacedEndsIdleButKeepsTheQuota) {
  server.answer(path, {200, answered, std::chrono::milliseconds(300), {{"X-Vornel-AI-Remaining", "9"}}});
  PresetAgentSession &ai = makeAgent();
  ai.generate(QStringLiteral("brighter"), session);
  // The photo changes before the event loop runs again, so the answer is bound to arrive after the
  // swap.
  install(photo(QStringLiteral("b")));
  const bridge::Recipe other = session.doc().recipe;
  ASSERT_TRUE(settle());
  EXPECT_EQ(ai.status(), AIRunStatus::idle());
  EXPECT_EQ(session.doc().recipe, other);
  EXPECT_FALSE(ai.proposal());
  EXPECT_EQ(settings.integer(shell::AppStorageKeys::aiRemaining), 9);
}

// A plain http address on another host is refused before the token is even refreshed, so no
// request reaches the account service.
TEST_F(AgentTest, AnAddressThatWouldExposeTheTokenFailsBeforeAnyTokenIsAskedFor) {
  // The expired session makes the order visible: a run that got as far as needing a token would
  // first have to refresh it. The account service has a good answer ready, so such a refresh would
  // show up in its request list.
  signIn(/*expired=*/true);
  accountService.answer("/auth/v1/token", {200, R"({"access_token":"T2","refresh_token":"r2","expires_in":3600})"});
  PresetAgentSession &ai = makeAgent(QStringLiteral("http://ai.example"));
  ai.generate(QStringLiteral("brighter"), session);
  ASSERT_TRUE(settle());
  EXPECT_EQ(ai.status(), AIRunStatus::error(ai::unusableAddressText));
  EXPECT_TRUE(accountService.requests().empty());
}

TEST_F(AgentTest, TheGateParksAPromptUntilSignInAndAPhoto) {
  // An account client with nobody signed in. This differs from having no client at all, where a
  // prompt is sent without a token; here the prompt is held back before any request.
  auth = std::make_unique<account::AuthClient>(
      keychain, settings,
      account::AuthConfig{QUrl(QString::fromStdString(accountService.base())), QStringLiteral("anon")},
      account::AuthClient::Options{});
  entitlements = std::make_unique<account::Entitlements>(*auth, settings);
  PresetAgentSession &ai = makeAgent();
  ai.generate(QStringLiteral("warmer"), session);
  EXPECT_EQ(ai.status(), AIRunStatus::needsEntitlement(QStringLiteral("Sign in to generate your first preset free")));
  EXPECT_EQ(ai.pendingPrompt(), QStringLiteral("warmer"));
  // A refused prompt counts as never sent. If it were recorded, the later retry would look like a
  // repetition and start at depth 1 with a raised temperature.
  EXPECT_TRUE(ai.promptHistory().isEmpty());
  EXPECT_TRUE(ai.lastPrompt().isEmpty());

  // Signed in while no photo is open: nothing is sent, the prompt waits.
  session::EditSession noPhoto(engine, defaults());
  // The retry is tied to the sign-in, as a caller would do it, but is given a session without a
  // photo. It must leave the prompt pending and not use it up.
  auth->setOnSignIn([&] { ai.retryPendingPrompt(noPhoto); });
  // Signing in needs no network here: a session valid for another hour is put in the keychain, and
  // adoptStoredSession() picks it up.
  account::Keychain(keychain).set(storedSession(QDateTime::currentDateTimeUtc().addSecs(3600)).toJson(),
                                  QStringLiteral("session"));
  auth->adoptStoredSession();
  ASSERT_TRUE(auth->isSignedIn());
  // Gives a request sent by mistake time to arrive before the list is checked.
  vornel::test::runEventLoopFor(50);
  EXPECT_TRUE(posts().empty());
  EXPECT_EQ(ai.pendingPrompt(), QStringLiteral("warmer"));

  // With a photo open the same call takes the prompt out of the pending place and runs it.
  ai.retryPendingPrompt(session);
  EXPECT_FALSE(ai.pendingPrompt());
  ASSERT_TRUE(settle());
  EXPECT_EQ(ai.status().kind, Kind::Done);
  ASSERT_EQ(posts().size(), 1u);
  EXPECT_EQ(posts()[0].header("Authorization"), "Bearer T");
  EXPECT_EQ(posts()[0].body, *ScriptedAIEngine::builtBody) << "a refused prompt starts at depth 0";
}

TEST_F(AgentTest, PromptsHistoryAndTheOperationsThatChangeNothing) {
  PresetAgentSession &ai = makeAgent();
  // There is no last prompt to repeat, so this does nothing.
  ai.regenerate(session);
  EXPECT_TRUE(vornel::test::runEventLoopUntil([] { return true; }, 0));
  EXPECT_TRUE(posts().empty()) << "no prompt yet";

  // Spaces, tabs and no-break spaces are trimmed away, which leaves an empty prompt. It starts no
  // run and is not recorded.
  ai.generate(QStringLiteral(" \t\u00a0 "), session);
  EXPECT_EQ(ai.status(), AIRunStatus::idle());
  EXPECT_TRUE(ai.promptHistory().isEmpty());

  // The history skips a prompt only when it equals the one just before it: A, A, B, A is kept as
  // A, B, A. Four requests for four prompts also show that regenerate() sent nothing during a run.
  for (const char *prompt : {"A", "A", "B", "A"}) {
    ai.generate(QString::fromLatin1(prompt), session);
    ai.dismiss();
    EXPECT_EQ(ai.status(), AIRunStatus::running()) << "dismiss leaves a run alone";
    ai.regenerate(session);  // nothing while running
    ASSERT_TRUE(settle());
  }
  EXPECT_EQ(ai.promptHistory(), (QStringList{"A", "B", "A"}));
  EXPECT_EQ(posts().size(), 4u);

  // Trimming stops at line breaks, so this text is not empty and does run.
  ai.generate(QStringLiteral("\n"), session);
  EXPECT_EQ(ai.lastPrompt(), QStringLiteral("\n")) << "line breaks are a prompt";
  ASSERT_TRUE(settle());

  // A take of another photo is not applied to this one.
  const PresetAgentSession::Take elsewhere{QStringLiteral("X"),
                                           {{QStringLiteral("exposure"), 2.0}},
                                           QStringLiteral("far"),
                                           QStringLiteral("/elsewhere.jpg")};
  const qsizetype steps = session.history().size();
  ai.selectTake(elsewhere, session);
  EXPECT_EQ(session.history().size(), steps);
}

// A failure belongs to the prompt about one photo, for one account: opening
// another photo, or signing out and in again, lets go of it (and tells the
// prompt zone which prompt failed), as of a look applied there.
TEST_F(AgentTest, AnotherPhotoOrAccountLetsGoOfTheLastOutcome) {
  using Reply = vornel::test::LocalHttpServer::Reply;
  struct Case {
    const char *name;
    Reply reply;
    Kind outcome;
    // Whether letting go must name the prompt through failureDropped. A look that was applied is
    // let go of silently.
    bool failed;
  };
  const Case cases[] = {
      {"server error", Reply{503, "{}"}, Kind::Error, true},
      {"out of credits", Reply{402, "{}"}, Kind::OutOfCredits, true},
      {"a look applied", ok(), Kind::Done, false},
  };
  // Opening a photo does not reach the agent by itself in this test, so dismissIfDone() is called
  // by hand after the swap.
  const auto otherPhoto = [this](PresetAgentSession &ai) {
    install(photo(QStringLiteral("b")));
    ai.dismissIfDone();
  };
  // Nothing is called on the agent here; it has to learn of the sign-out from the account client
  // it was made with.
  const auto signOutAndIn = [this](PresetAgentSession &) {
    auth->signOut();
    account::Keychain(keychain).set(storedSession(QDateTime::currentDateTimeUtc().addSecs(3600)).toJson(),
                                    QStringLiteral("session"));
    auth->adoptStoredSession();
  };
  const std::pair<const char *, std::function<void(PresetAgentSession &)>> events[] = {
      {"another photo", otherPhoto}, {"sign-out and sign-in", signOutAndIn}};
  // Three outcomes times two events make six runs, each with a newly made agent.
  for (const Case &c : cases) {
    for (const auto &[event, happen] : events) {
      SCOPED_TRACE(std::string(c.name) + ", " + event);
      // The event of the previous round may have left the other photo open.
      install(photo(QStringLiteral("a")));
      server.answer(path, c.reply);
      signIn();
      PresetAgentSession &ai = makeAgent();
      ai.generate(QStringLiteral("moodier"), session);
      ASSERT_TRUE(settle());
      ASSERT_EQ(ai.status().kind, c.outcome);
      QStringList dropped;
      // Connected only after the run has ended, so the list holds just what the event itself lets
      // go of.
      QObject::connect(&ai, &PresetAgentSession::failureDropped, [&](const QString &prompt) { dropped << prompt; });
      happen(ai);
      EXPECT_EQ(ai.status(), AIRunStatus::idle());
      EXPECT_FALSE(ai.proposal());
      EXPECT_TRUE(ai.takes().isEmpty());
      EXPECT_EQ(dropped, c.failed ? QStringList{"moodier"} : QStringList{});
      EXPECT_EQ(ai.lastPrompt(), QStringLiteral("moodier")) << "the prompts stay for recall";
    }
  }
}

// Signing out stops the run of the account that left: nothing it brings
// back is applied behind the sign-in card. A token refreshed on the way is
// the same account's and stops nothing.
TEST_F(AgentTest, SigningOutStopsTheRunInFlightATokenRefreshDoesNot) {
  server.answer(path, {200, answered, std::chrono::milliseconds(300)});
  accountService.answer("/auth/v1/token", {200, R"({"access_token":"T2","refresh_token":"r2","expires_in":3600})"});
  // Starts with an expired token, so the first run has to refresh it on the way. The header must
  // then carry the new token, T2.
  signIn(/*expired=*/true);
  PresetAgentSession &ai = makeAgent();
  const qsizetype steps = session.history().size();
  ai.generate(QStringLiteral("brighter"), session);
  ASSERT_TRUE(settle());
  EXPECT_EQ(ai.status().kind, Kind::Done);
  EXPECT_EQ(posts().at(0).header("Authorization"), "Bearer T2");
  EXPECT_EQ(session.history().size(), steps + 1);

  ai.generate(QStringLiteral("darker"), session);
  // The sign-out must meet the second run while its request is at the server, within the 300 ms
  // before the answer.
  vornel::test::runEventLoopUntil([this] { return posts().size() == 2; }, 30000);
  auth->signOut();
  EXPECT_EQ(ai.status(), AIRunStatus::idle());
  // Twice the server's delay, so an answer that was not stopped would have arrived and been
  // applied by now.
  vornel::test::runEventLoopFor(600);
  EXPECT_EQ(ai.status(), AIRunStatus::idle());
  EXPECT_EQ(session.history().size(), steps + 1);
}

// A prompt parked for want of an account waits through the sign-in that
// starts the fresh card, and then runs.
TEST_F(AgentTest, AParkedPromptOutlastsTheFreshCardOfTheNextSignIn) {
  // Signing in and out again leaves an account client without a session, which is the state that
  // parks a prompt.
  signIn();
  auth->signOut();
  PresetAgentSession &ai = makeAgent();
  ai.generate(QStringLiteral("warmer"), session);
  ASSERT_EQ(ai.status().kind, Kind::NeedsEntitlement);
  auth->setOnSignIn([&] { ai.retryPendingPrompt(session); });
  account::Keychain(keychain).set(storedSession(QDateTime::currentDateTimeUtc().addSecs(3600)).toJson(),
                                  QStringLiteral("session"));
  auth->adoptStoredSession();
  // The callback has already run inside adoptStoredSession(). Had the sign-in cleared the agent
  // after it, the status would be idle again and the prompt lost.
  EXPECT_EQ(ai.status(), AIRunStatus::running());
  ASSERT_TRUE(settle());
  EXPECT_EQ(ai.status().kind, Kind::Done);
}

// Choosing an earlier take puts its recipe back at full strength, with its own explanation as the
// status, and adds no further take.
TEST_F(AgentTest, SelectingATakeReappliesItOverTheSameBase) {
  PresetAgentSession &ai = makeAgent();
  const bridge::Recipe start = session.doc().recipe;
  ai.generate(QStringLiteral("warmer"), session);
  ASSERT_TRUE(settle());
  // The second answer must differ from the first, 0.5 against -1.0, or choosing the first take
  // would change nothing that the test can see.
  ScriptedAIEngine::readEdit =
      R"({"ok":{"recipe":{"exposure":-1.0,"contrast":0.0},"reset":false,"explanation":"Darker."}})";
  ai.regenerate(session);
  ASSERT_TRUE(settle());
  ASSERT_EQ(ai.takes().size(), 2);
  // Moved away from full strength on purpose, to show that choosing a take sets it back to 1.0.
  ai.setStrength(0.5);
  ai.selectTake(ai.takes()[0], session);
  EXPECT_EQ(ai.status(), AIRunStatus::done(QStringLiteral("Brighter.")));
  EXPECT_EQ(session.doc().recipe.value(QStringLiteral("exposure")), 0.5);
  EXPECT_EQ(ai.strength(), 1.0);
  ASSERT_TRUE(ai.proposal());
  EXPECT_EQ(ai.proposal()->proposed, session.doc().recipe);
  EXPECT_EQ(session.history().last().label(), QStringLiteral("AI: warmer"));
  EXPECT_EQ(ai.takes().size(), 2);
  (void)start;
}

// Runs of white space become one space and the ends are trimmed; a blank prompt gets a fixed
// label. Longer text is cut to 40 characters as a reader sees them, so an e with a combining
// accent counts once, and an ellipsis follows.
TEST(AIHistoryLabel, ShortWhiteSpaceFreeAndCutAtFortyCharacters) {
  const QString fifty(50, QChar('w'));
  const QString accented = QString("e\u0301").repeated(45);
  // In the last row the 40th character is the space after 39 letters. It is dropped, so the
  // ellipsis follows the last letter directly.
  const std::pair<QString, QString> cases[] = {
      {"  warm   and\nmoody ", "AI: warm and moody"},
      {"", "AI Edit"},
      {" \n\t", "AI Edit"},
      {fifty, "AI: " + QString(40, QChar('w')) + QChar(0x2026)},
      {QString(40, QChar('x')), "AI: " + QString(40, QChar('x'))},
      {accented, "AI: " + QString("e\u0301").repeated(40) + QChar(0x2026)},
      {QString(39, QChar('a')) + " b", "AI: " + QString(39, QChar('a')) + QChar(0x2026)},
  };
  for (const auto &[prompt, label] : cases)
    EXPECT_EQ(PresetAgentSession::aiHistoryLabel(prompt), label) << prompt.toStdString();
}

// A token may go to an https address that has a host, or over plain http to this machine only.
// Another scheme is refused even for the local address.
TEST(AIExchange, ServiceAddressesThatMayCarryAToken) {
  const std::pair<const char *, bool> cases[] = {
      {"https://api.vornel.app/api/llm", true},
      {"http://127.0.0.1:8080", true},
      {"http://localhost:1", true},
      {"http://[::1]:9", true},
      {"http://ai.example", false},
      {"ftp://127.0.0.1", false},
      {"", false},
      {"https://", false},
  };
  for (const auto &[address, usable] : cases)
    EXPECT_EQ(shell::isUsableServiceAddress(QUrl(QString::fromLatin1(address))), usable) << address;
  // A missing version is sent as 0, so the part after the slash is never empty.
  EXPECT_EQ(ai::clientIdFor(QString()), QStringLiteral("macos/0"));
  EXPECT_EQ(ai::clientIdFor(QStringLiteral("1.4.0")), QStringLiteral("macos/1.4.0"));
}

TEST_F(AgentTest, TheEngineReadsAThinkingAnswerInACodeFence) {
  // Only the address is set, so no scripted engine stands in: the answer is read by the engine
  // that the options name by default. The two null pointers mean a run without an account.
  PresetAgentOptions options;
  options.base = QString::fromStdString(server.base());
  agent = std::make_unique<PresetAgentSession>(nullptr, nullptr, settings, options);
  // The JSON sits in a code fence behind a thinking block, and both have to be stripped before the
  // edit can be parsed.
  const std::string content =
      "<think>the user wants light</think>\n```json\n{\"mode\":\"relative\",\"values\":{\"exposure\":0.4},"
      "\"explanation\":\"Lifted exposure.\"}\n```";
  server.answer(path, {200, bridge::Json{{"choices", {{{"message", {{"content", content}}}}}}}.dump()});
  agent->generate(QStringLiteral("brighter"), session);
  ASSERT_TRUE(settle());
  EXPECT_EQ(agent->status(), AIRunStatus::done(QStringLiteral("Lifted exposure.")));
  // The answer gives a relative change, so the test pins only its direction and not the resulting
  // value.
  EXPECT_GT(session.doc().recipe.value(QStringLiteral("exposure")), 0.0);
}

}  // namespace
}  // namespace vornel::presets
