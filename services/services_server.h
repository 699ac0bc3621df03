#pragma once

#include "account_store.h"
#include "llm_upstream.h"

#include <httplib.h>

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
  std::int64_t dailyLimit = 50;
  std::chrono::seconds upstreamTimeout{55};

  // The AI settings from VORNEL_LLM_UPSTREAM, VORNEL_LLM_MODEL,
  // VORNEL_LLM_API_KEY and VORNEL_LLM_DAILY_LIMIT; a value that does not
  // read is reported on standard error and left out.
  void readAiEnvironment();
};

// The account service and web API of this computer, on 127.0.0.1: browser
// sign-in with a proof key, tokens and their refresh, account deletion, and
// the AI endpoint that forwards to the user's OpenAI-compatible server.
class ServicesServer {
 public:
  static constexpr size_t bodyLimit = size_t(1) << 20;
  static constexpr size_t aiBodyLimit = size_t(16) << 20;

  ServicesServer(AccountStore &store, ServiceSettings settings);

  // Listens on 127.0.0.1, on the preferred port when it is free (0: any);
  // answers the port, or nothing.
  std::optional<int> bind(int preferredPort);
  // Serves until stop().
  void listen();
  void stop();
  // When the last request arrived (or the server was made).
  std::chrono::steady_clock::time_point lastRequest() const { return lastRequest_.load(); }

 private:
  void authorize(const httplib::Request &request, httplib::Response &response);
  void token(const httplib::Request &request, httplib::Response &response);
  void deleteAccount(const httplib::Request &request, httplib::Response &response);
  void chatCompletion(const httplib::Request &request, httplib::Response &response);
  std::optional<AccountStore::Account> bearer(const httplib::Request &request, httplib::Response &response);

  AccountStore &store_;
  ServiceSettings settings_;
  httplib::Server server_;
  std::atomic<std::chrono::steady_clock::time_point> lastRequest_;
};

}  // namespace vornel::services
