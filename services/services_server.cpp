#include "services_server.h"

#include "secrets.h"

#include <nlohmann/json.hpp>
#include <openssl/crypto.h>

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace vornel::services {
namespace {

using Json = nlohmann::json;

void answer(httplib::Response &response, int status, const Json &body) {
  response.status = status;
  response.set_content(body.dump(), "application/json");
}

void message(httplib::Response &response, int status, const std::string &text) {
  answer(response, status, {{"message", text}});
}

// The account service's form of a refused request.
void refuse(httplib::Response &response, int status, const std::string &error, const std::string &description) {
  answer(response, status, {{"error", error}, {"error_description", description}});
}

bool sameSecret(const std::string &given, const std::string &expected) {
  return given.size() == expected.size() && CRYPTO_memcmp(given.data(), expected.data(), given.size()) == 0;
}

bool onlyOf(const std::string &text, const char *alphabet) {
  return !text.empty() && text.find_first_not_of(alphabet) == std::string::npos;
}

constexpr const char *base64urlAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Every handler through one door: the size limit, database failures, and
// the time of the last request for the idle exit.
template <typename Handler>
httplib::Server::Handler guarded(size_t limit, Handler handler) {
  return [limit, handler](const httplib::Request &request, httplib::Response &response) {
    if (request.body.size() > limit) return message(response, 413, "The request is too large.");
    try {
      handler(request, response);
    } catch (const std::exception &failure) {
      std::fprintf(stderr, "vornel-services: %s %s failed: %s\n", request.method.c_str(), request.path.c_str(),
                   failure.what());
      message(response, 500, "The service could not answer the request.");
    }
  };
}

std::optional<std::int64_t> positiveInteger(const char *text) {
  char *end = nullptr;
  const long long value = std::strtoll(text, &end, 10);
  if (end == text || *end != '\0' || value < 0) return std::nullopt;
  return value;
}

}  // namespace

void ServiceSettings::readAiEnvironment() {
  if (const char *upstream = std::getenv("VORNEL_LLM_UPSTREAM"); upstream && *upstream) {
    llmUpstream = LlmUpstream::parse(upstream);
    if (!llmUpstream) std::fprintf(stderr, "vornel-services: VORNEL_LLM_UPSTREAM is not an http(s) address\n");
  }
  if (const char *model = std::getenv("VORNEL_LLM_MODEL")) llmModel = model;
  if (const char *key = std::getenv("VORNEL_LLM_API_KEY")) llmApiKey = key;
  if (const char *limit = std::getenv("VORNEL_LLM_DAILY_LIMIT"); limit && *limit) {
    if (const auto value = positiveInteger(limit)) {
      dailyLimit = *value;
    } else {
      std::fprintf(stderr, "vornel-services: VORNEL_LLM_DAILY_LIMIT is not a whole number; using %lld\n",
                   static_cast<long long>(dailyLimit));
    }
  }
}

ServicesServer::ServicesServer(AccountStore &store, ServiceSettings settings)
    : store_(store), settings_(std::move(settings)), lastRequest_(std::chrono::steady_clock::now()) {
  // AI requests wait on the model for up to a minute; the others stay served.
  server_.new_task_queue = [] { return new httplib::ThreadPool(16); };
  server_.set_payload_max_length(aiBodyLimit);
  server_.Get("/auth/v1/authorize", guarded(bodyLimit, [this](const auto &q, auto &r) { authorize(q, r); }));
  server_.Post("/auth/v1/token", guarded(bodyLimit, [this](const auto &q, auto &r) { token(q, r); }));
  server_.Get("/auth/v1/health", guarded(bodyLimit, [this](const httplib::Request &q, httplib::Response &r) {
                if (!sameSecret(q.get_header_value("apikey"), settings_.anonKey))
                  return message(r, 401, "Invalid API key.");
                answer(r, 200, {{"name", "vornel-services"}});
              }));
  server_.Delete("/api/account", guarded(bodyLimit, [this](const auto &q, auto &r) { deleteAccount(q, r); }));
  const auto ai = guarded(aiBodyLimit, [this](const auto &q, auto &r) { chatCompletion(q, r); });
  server_.Post("/api/llm", ai);
  server_.Post("/api/llm/v1/chat/completions", ai);
  // Whatever no handler answered (unknown address, a request the server
  // could not read) still gets a JSON message.
  using ErrorHandler = httplib::Server::HandlerWithResponse;
  server_.set_error_handler(ErrorHandler([](const httplib::Request &, httplib::Response &response) {
    if (!response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    const char *text = response.status == 404   ? "Not found."
                       : response.status == 413 ? "The request is too large."
                                                : "The request could not be read.";
    message(response, response.status, text);
    return httplib::Server::HandlerResponse::Handled;
  }));
  // Addresses only: queries carry codes and challenges.
  server_.set_logger([this](const httplib::Request &request, const httplib::Response &response) {
    lastRequest_ = std::chrono::steady_clock::now();
    std::fprintf(stderr, "vornel-services: %s %s %d\n", request.method.c_str(), request.path.c_str(), response.status);
  });
}

std::optional<int> ServicesServer::bind(int preferredPort) {
  if (preferredPort > 0 && server_.bind_to_port("127.0.0.1", preferredPort)) return preferredPort;
  const int port = server_.bind_to_any_port("127.0.0.1");
  if (port <= 0) return std::nullopt;
  return port;
}

void ServicesServer::listen() { server_.listen_after_bind(); }

void ServicesServer::stop() { server_.stop(); }

void ServicesServer::authorize(const httplib::Request &request, httplib::Response &response) {
  const std::string provider = request.get_param_value("provider");
  const std::string redirect = request.get_param_value("redirect_to");
  const std::string challenge = request.get_param_value("code_challenge");
  const std::string method = request.get_param_value("code_challenge_method");
  if (!onlyOf(provider, "abcdefghijklmnopqrstuvwxyz0123456789_-") || provider.size() > 64)
    return refuse(response, 400, "invalid_request", "Unsupported provider.");
  // Codes go only to the application, never to a web page.
  const bool plainText = std::none_of(redirect.begin(), redirect.end(),
                                      [](char c) { return (unsigned char)c <= 0x20 || c == 0x7f || c == '#'; });
  if (redirect.rfind("vornel://", 0) != 0 || !plainText)
    return refuse(response, 400, "invalid_request", "Sign-in may only return to vornel:// addresses.");
  if (method != "s256" && method != "S256")
    return refuse(response, 400, "invalid_request", "The code challenge method must be s256.");
  if (challenge.size() != 43 || !onlyOf(challenge, base64urlAlphabet))
    return refuse(response, 400, "invalid_request", "The code challenge is missing or malformed.");
  const std::string code = store_.issueCode(provider, settings_.email, challenge, redirect);
  response.set_redirect(redirect + (redirect.find('?') == std::string::npos ? "?" : "&") + "code=" + code, 302);
}

void ServicesServer::token(const httplib::Request &request, httplib::Response &response) {
  if (!sameSecret(request.get_header_value("apikey"), settings_.anonKey))
    return refuse(response, 401, "invalid_api_key", "Invalid API key.");
  const std::string grant = request.get_param_value("grant_type");
  if (grant != "pkce" && grant != "refresh_token")
    return refuse(response, 400, "unsupported_grant_type", "The grant type must be pkce or refresh_token.");
  // JSON, or a form (whose fields the server has already read as parameters).
  Json fields = Json::object();
  if (request.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0) {
    for (const char *name : {"auth_code", "code_verifier", "refresh_token"})
      if (request.has_param(name)) fields[name] = request.get_param_value(name);
  } else {
    fields = Json::parse(request.body, nullptr, false);
    if (fields.is_discarded() || !fields.is_object())
      return refuse(response, 400, "invalid_request", "The request body is not a JSON object.");
  }
  const auto field = [&fields](const char *name) -> std::optional<std::string> {
    const auto it = fields.find(name);
    if (it == fields.end() || !it->is_string() || it->get_ref<const std::string &>().empty()) return std::nullopt;
    return it->get<std::string>();
  };
  std::variant<AccountStore::Tokens, AccountStore::Refusal> outcome;
  if (grant == "pkce") {
    const auto code = field("auth_code");
    const auto verifier = field("code_verifier");
    if (!code || !verifier)
      return refuse(response, 400, "invalid_request", "auth_code and code_verifier are required.");
    outcome = store_.exchangeCode(*code, *verifier);
  } else {
    const auto refreshToken = field("refresh_token");
    if (!refreshToken) return refuse(response, 400, "invalid_request", "refresh_token is required.");
    outcome = store_.refresh(*refreshToken);
  }
  if (const auto *refusal = std::get_if<AccountStore::Refusal>(&outcome))
    return refuse(response, 400, refusal->error, refusal->description);
  const auto &tokens = std::get<AccountStore::Tokens>(outcome);
  answer(response, 200,
         {{"access_token", tokens.accessToken},
          {"token_type", "bearer"},
          {"expires_in", AccountStore::accessLifetime},
          {"expires_at", tokens.expiresAt},
          {"refresh_token", tokens.refreshToken},
          {"user",
           {{"id", tokens.account.id},
            {"email", tokens.account.email},
            {"app_metadata", {{"provider", tokens.account.provider}}}}}});
}

std::optional<AccountStore::Account> ServicesServer::bearer(const httplib::Request &request,
                                                            httplib::Response &response) {
  const std::string header = request.get_header_value("Authorization");
  constexpr size_t prefix = 7;  // "Bearer "
  if (header.size() <= prefix || strncasecmp(header.c_str(), "bearer ", prefix) != 0) {
    message(response, 401, "Sign in to continue.");
    return std::nullopt;
  }
  auto account = store_.accountForAccess(header.substr(prefix));
  if (!account) message(response, 401, "Your session has expired — please sign in again.");
  return account;
}

void ServicesServer::deleteAccount(const httplib::Request &request, httplib::Response &response) {
  const auto account = bearer(request, response);
  if (!account) return;
  store_.deleteAccount(account->id);
  response.status = 204;
}

void ServicesServer::chatCompletion(const httplib::Request &request, httplib::Response &response) {
  const auto account = bearer(request, response);
  if (!account) return;
  Json body = Json::parse(request.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) return message(response, 400, "The request body is not a JSON object.");
  if (!settings_.llmUpstream) {
    return message(response, 503,
                   "AI isn't set up on this computer: name an OpenAI-compatible server in VORNEL_LLM_UPSTREAM.");
  }
  const AccountStore::Allowance allowance = store_.takeAllowance(account->id, settings_.dailyLimit);
  response.set_header("X-Vornel-AI-Remaining", std::to_string(allowance.remaining));
  response.set_header("X-Vornel-AI-Limit", std::to_string(allowance.limit));
  if (!allowance.granted) return message(response, 402, "Today's AI allowance is used up; it renews tomorrow.");
  if (!settings_.llmModel.empty()) body["model"] = settings_.llmModel;
  const UpstreamReply reply =
      postChatCompletion(*settings_.llmUpstream, settings_.llmApiKey, body.dump(), settings_.upstreamTimeout);
  if (reply.status == 200) {
    response.status = 200;
    response.set_content(reply.body, "application/json");
    return;
  }
  store_.returnAllowance(account->id);
  // The application reads 401 and 402 as its own account's state: the
  // server's answer is never passed through.
  response.headers.erase("X-Vornel-AI-Remaining");
  response.headers.erase("X-Vornel-AI-Limit");
  const std::string &address = settings_.llmUpstream->address;
  message(response, 502,
          reply.status == 0 ? "The AI server at " + address + " did not answer: " + reply.failure + "."
                            : "The AI server at " + address + " answered HTTP " + std::to_string(reply.status) + ".");
}

}  // namespace vornel::services
