#pragma once

#include "account_store.h"
#include "connection_watchdog.h"
#include "llm_upstream.h"
#include "pending_codes.h"
#include "user_only_server.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace vornel::services {

struct ServiceSettings {
  std::string anonKey;
  // The account's e-mail address: the user's login name at this host.
  std::string email;
  std::optional<LlmUpstream> llmUpstream;
  std::string llmModel;
  std::string llmApiKey;
  // AI requests per account and calendar month (UTC).
  std::int64_t monthlyLimit = 50;
  std::chrono::seconds upstreamTimeout{55};
  // How long a client may take to send its whole request.
  std::chrono::milliseconds requestDeadline{5000};

  // The AI settings from VORNEL_LLM_UPSTREAM, VORNEL_LLM_MODEL,
  // VORNEL_LLM_API_KEY and VORNEL_LLM_MONTHLY_LIMIT; a value that does not
  // read is reported on standard error and left out.
  void readAiEnvironment();
};

// How an endpoint words its errors: the account service's error and
// description, the web API's message, or OpenAI's error (which carries the
// message the application reads).
enum class ErrorForm { account, web, openAi };

// What the service answers to a health check's challenge: the key's HMAC
// of it, so that a program can tell its own service from another listener
// on the port without sending the key there.
std::string healthProof(const std::string &anonKey, const std::string &challenge);

// The account service and web API of this computer, on 127.0.0.1: browser
// sign-in with a proof key, tokens and their refresh, the signed-in user and
// sign-out, account deletion, and the AI endpoint that forwards to the
// user's OpenAI-compatible server. It serves only the processes of its own
// user, and answers only requests addressed to it by its loopback address
// or localhost and port. Every request that acts on an account carries the
// key as well as the session's token, so that a token alone gets nothing.
class ServicesServer {
 public:
  static constexpr size_t bodyLimit = size_t(1) << 20;
  static constexpr size_t aiBodyLimit = size_t(16) << 20;
  static constexpr int workers = 64;
  // AI requests wait on the model for up to a minute: they may take no more
  // of the workers than this, so that account calls never queue behind them.
  static constexpr int aiWorkers = 8;

  ServicesServer(AccountStore &store, ServiceSettings settings);

  // Listens on 127.0.0.1, on the preferred port when it is free (0: any);
  // answers the port, or nothing.
  std::optional<int> bind(int preferredPort);
  // Serves until stop().
  void listen();
  void stop();
  // When the last request of this user arrived (one with the key or a
  // session), or the server was made.
  std::chrono::steady_clock::time_point lastRequest() const { return lastRequest_.load(); }

 private:
  template <typename Handler>
  httplib::Server::Handler guarded(size_t limit, Handler handler);
  void health(const httplib::Request &request, httplib::Response &response);
  void authorize(const httplib::Request &request, httplib::Response &response);
  void token(const httplib::Request &request, httplib::Response &response);
  void user(const httplib::Request &request, httplib::Response &response);
  void logout(const httplib::Request &request, httplib::Response &response);
  void deleteAccount(const httplib::Request &request, httplib::Response &response);
  void chatCompletion(const httplib::Request &request, httplib::Response &response);
  void forward(const AccountStore::Session &session, nlohmann::json body, httplib::Response &response);
  bool addressedHere(const httplib::Request &request) const;
  bool keyed(const httplib::Request &request, httplib::Response &response, ErrorForm form = ErrorForm::account);
  std::optional<AccountStore::Session> bearer(const httplib::Request &request, httplib::Response &response,
                                              ErrorForm form = ErrorForm::web);

  AccountStore &store_;
  ServiceSettings settings_;
  PendingCodes codes_;
  ConnectionWatchdog watchdog_;
  UserOnlyServer server_;
  int port_ = 0;
  std::atomic<int> aiInFlight_ = 0;
  std::atomic<std::chrono::steady_clock::time_point> lastRequest_;
};

}  // namespace vornel::services
