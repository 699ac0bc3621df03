/*
 * Sets up what an agent test needs and leaves the order of the last steps to the test. The
 * constructor resets the scripted engine, scripts the prompt reply and installs a photo. A test
 * that needs an account calls signIn() before makeAgent(), since the agent is handed the account
 * pointers as they are at that moment. After a prompt, settle() runs the event loop until the run
 * ends, and posts() gives the requests that reached the web API.
 */
#pragma once

// An AI preset agent over a session with a photo open on the session tests'
// scripted engine, the engine's AI calls scripted, and a local web API that
// answers every prompt.

#include "account/auth_client.h"
#include "account/entitlements.h"
#include "local_http_server.h"
#include "memory_keychain_backend.h"
#include "presets/preset_agent_session.h"
#include "scripted_ai_engine.h"
#include "session_fixture.h"
#include "basics/app_defaults.h"

#include <QTemporaryDir>

namespace vornel::presets::test {

using Kind = AIRunStatus::Kind;

inline const std::string path = "/v1/chat/completions";
inline const std::string answered = R"({"choices":[{"message":{"role":"assistant","content":"brighter please"}}]})";

// The zero delay is spelled out only to reach the headers, the last field of Reply.
inline vornel::test::LocalHttpServer::Reply ok(std::multimap<std::string, std::string> headers = {}) {
  return {200, answered, std::chrono::milliseconds(0), std::move(headers)};
}

inline account::AuthSession storedSession(const QDateTime &expiresAt) {
  account::AuthSession session;
  session.accessToken = QStringLiteral("T");
  session.refreshToken = QStringLiteral("r");
  session.expiresAt = expiresAt;
  session.userId = QStringLiteral("u");
  return session;
}

class AgentFixture : public session::test::SessionFixture {
 protected:
  AgentFixture() {
    ScriptedAIEngine::reset();
    server.answer(path, ok());
    install(photo(QStringLiteral("a")));
  }

  // An account client holding a session whose token is "T"; an expired one
  // must be refreshed at the account service first.
  account::AuthClient &signIn(bool expired = false) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The session is stored before the client is built, so the client can find it there. It
    // expires in an hour, or did so ten seconds ago.
    account::Keychain(keychain).set(storedSession(expired ? now.addSecs(-10) : now.addSecs(3600)).toJson(),
                                    QStringLiteral("session"));
    auth = std::make_unique<account::AuthClient>(
        keychain, settings,
        account::AuthConfig{QUrl(QString::fromStdString(accountService.base())), QStringLiteral("anon")},
        account::AuthClient::Options{});
    entitlements = std::make_unique<account::Entitlements>(*auth, settings);
    return *auth;
  }

  PresetAgentSession &makeAgent(std::optional<QString> base = std::nullopt, int timeout = 60000) {
    PresetAgentOptions options;
    options.base = base.value_or(QString::fromStdString(server.base()));
    options.engine = &ScriptedAIEngine::calls();
    options.transferTimeoutMilliseconds = timeout;
    // Both pointers are null in a test that has not called signIn().
    agent = std::make_unique<PresetAgentSession>(auth.get(), entitlements.get(), settings, options);
    return *agent;
  }

  bool settle() {
    // Any status but Running ends the wait, a failed run or one not yet started included, so the
    // caller still has to check the outcome.
    return vornel::test::runEventLoopUntil([this] { return agent->status().kind != Kind::Running; }, 30000);
  }
  std::vector<vornel::test::LocalHttpServer::Request> posts() const { return server.requests(); }

  vornel::test::LocalHttpServer server;
  vornel::test::LocalHttpServer accountService;
  account::MemoryKeychainBackend keychain;
  QTemporaryDir dir;
  // Declared after dir, whose path its initialiser reads.
  shell::AppDefaults settings{dir.filePath(QStringLiteral("settings.json"))};
  std::unique_ptr<account::AuthClient> auth;
  std::unique_ptr<account::Entitlements> entitlements;
  // Declared last and so destroyed first, before the account objects it points to.
  std::unique_ptr<PresetAgentSession> agent;
};

}  // namespace vornel::presets::test
