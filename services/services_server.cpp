/*
 * Serves sign-in, sessions, the account and AI requests as JSON over HTTP on 127.0.0.1. The
 * constructor sets up the routes, bind() takes the port and starts the watchdog, and listen() then
 * serves until stop(). A routed request passes the Host check, then guarded(), then its handler,
 * where keyed() and bearer() check key and session and write the refusal themselves. Sign-in takes
 * two steps: authorize() leaves a code in codes_, and token() exchanges it for tokens from store_.
 */
#include "services_server.h"

#include "secrets.h"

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

// A request without the key or a session.
void unauthorized(httplib::Response &response, ErrorForm form, const std::string &error, const std::string &text) {
  switch (form) {
    case ErrorForm::account: return refuse(response, 401, error, text);
    case ErrorForm::web: return message(response, 401, text);
    case ErrorForm::openAi:
      // The text stands at the top level and again inside an "error" object, where OpenAI clients
      // look for it.
      return answer(response, 401,
                    {{"message", text}, {"error", {{"message", text}, {"type", "authentication_error"}}}});
  }
}

// CRYPTO_memcmp takes the same time wherever the first difference lies, so the timing does not
// tell how much of a guess was right. It needs equal lengths, hence the size test first.
bool sameSecret(const std::string &given, const std::string &expected) {
  return given.size() == expected.size() && CRYPTO_memcmp(given.data(), expected.data(), given.size()) == 0;
}

// An empty text fails too, so callers need no separate test for a missing parameter.
bool onlyOf(const std::string &text, const char *alphabet) {
  return !text.empty() && text.find_first_not_of(alphabet) == std::string::npos;
}

constexpr const char *base64urlAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr size_t redirectLimit = 2048;

// Zero is accepted despite the name; "-1", "12x" and an empty text give nothing.
std::optional<std::int64_t> positiveInteger(const char *text) {
  char *end = nullptr;
  const long long value = std::strtoll(text, &end, 10);
  if (end == text || *end != '\0' || value < 0) return std::nullopt;
  return value;
}

Json userJson(const AccountStore::Account &account) {
  return {{"id", account.id},
          {"aud", "authenticated"},
          {"role", "authenticated"},
          {"email", account.email},
          {"app_metadata", {{"provider", account.provider}, {"providers", {account.provider}}}},
          {"user_metadata", Json::object()}};
}

}  // namespace

// The fixed prefix keeps this proof apart from digests of other texts made under the same key.
std::string healthProof(const std::string &anonKey, const std::string &challenge) {
  return keyedDigest(anonKey, "vornel-services health " + challenge);
}

// An empty upstream or limit counts as unset, while an empty model or key is taken over. A
// malformed upstream clears llmUpstream, so health() reports AI as not set up; a malformed limit
// keeps the earlier value.
void ServiceSettings::readAiEnvironment() {
  if (const char *upstream = std::getenv("VORNEL_LLM_UPSTREAM"); upstream && *upstream) {
    llmUpstream = LlmUpstream::parse(upstream);
    if (!llmUpstream) std::fprintf(stderr, "vornel-services: VORNEL_LLM_UPSTREAM is not an http(s) address\n");
  }
  if (const char *model = std::getenv("VORNEL_LLM_MODEL")) llmModel = model;
  if (const char *key = std::getenv("VORNEL_LLM_API_KEY")) llmApiKey = key;
  if (const char *limit = std::getenv("VORNEL_LLM_MONTHLY_LIMIT"); limit && *limit) {
    if (const auto value = positiveInteger(limit)) {
      monthlyLimit = *value;
    } else {
      std::fprintf(stderr, "vornel-services: VORNEL_LLM_MONTHLY_LIMIT is not a whole number; using %lld\n",
                   static_cast<long long>(monthlyLimit));
    }
  }
}

// Every handler through one door: the request has been read whole, the
// size limit, database failures.
template <typename Handler>
httplib::Server::Handler ServicesServer::guarded(size_t limit, Handler handler) {
  return [this, limit, handler](const httplib::Request &request, httplib::Response &response) {
    // This has to come before the handler: from here on the reading deadline no longer applies, so
    // a slow answer is not cut off.
    watchdog_.answering(request.remote_port);
    // The server itself admits bodies up to aiBodyLimit on every route; a route's own limit is
    // enforced here.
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

// Members are initialized in the order of their declaration, so settings_ has to be declared
// before watchdog_, which takes its deadline from it. codes_ uses the store's clock, so the expiry
// set by issue() and the test in token() agree. The store is held by reference and must outlive
// the server.
ServicesServer::ServicesServer(AccountStore &store, ServiceSettings settings)
    : store_(store),
      settings_(std::move(settings)),
      codes_([&store] { return store.now(); }),
      watchdog_(settings_.requestDeadline),
      lastRequest_(std::chrono::steady_clock::now()) {
  server_.new_task_queue = [] { return new httplib::ThreadPool(workers); };
  server_.set_payload_max_length(aiBodyLimit);
  // This runs before routing, so a request with a foreign Host reaches no handler.
  server_.set_pre_routing_handler([this](const httplib::Request &request, httplib::Response &response) {
    if (addressedHere(request)) return httplib::Server::HandlerResponse::Unhandled;
    message(response, 421, "This service answers only at 127.0.0.1:" + std::to_string(port_) + ".");
    return httplib::Server::HandlerResponse::Handled;
  });
  server_.Get("/auth/v1/health", guarded(bodyLimit, [this](const auto &q, auto &r) { health(q, r); }));
  server_.Get("/auth/v1/authorize", guarded(bodyLimit, [this](const auto &q, auto &r) { authorize(q, r); }));
  server_.Post("/auth/v1/token", guarded(bodyLimit, [this](const auto &q, auto &r) { token(q, r); }));
  server_.Get("/auth/v1/user", guarded(bodyLimit, [this](const auto &q, auto &r) { user(q, r); }));
  server_.Post("/auth/v1/logout", guarded(bodyLimit, [this](const auto &q, auto &r) { logout(q, r); }));
  server_.Delete("/api/account", guarded(bodyLimit, [this](const auto &q, auto &r) { deleteAccount(q, r); }));
  const auto ai = guarded(aiBodyLimit, [this](const auto &q, auto &r) { chatCompletion(q, r); });
  server_.Post("/api/llm", ai);
  server_.Post("/api/llm/v1/chat/completions", ai);
  // Whatever no handler answered (unknown address, a request the server
  // could not read) still gets a JSON message.
  using ErrorHandler = httplib::Server::HandlerWithResponse;
  server_.set_error_handler(ErrorHandler([](const httplib::Request &, httplib::Response &response) {
    // A handler that refused has already written its JSON, which must stand.
    if (!response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    const char *text = response.status == 404   ? "Not found."
                       : response.status == 413 ? "The request is too large."
                                                : "The request could not be read.";
    message(response, response.status, text);
    return httplib::Server::HandlerResponse::Handled;
  }));
  // Addresses only: queries carry codes and challenges.
  server_.set_logger([this](const httplib::Request &request, const httplib::Response &response) {
    // The counterpart of answering() in guarded(). httplib logs once the response has been
    // written, so the answer counts as ended only then. It also runs for requests that guarded()
    // did not see, such as unknown addresses.
    watchdog_.answered(request.remote_port);
    std::fprintf(stderr, "vornel-services: %s %s %d\n", request.method.c_str(), request.path.c_str(), response.status);
  });
}

// main() passes the port of the last run, or 0 if there is none. When that is 0 or cannot be
// bound, the system picks a free one. port_ must be set before requests are served, because
// addressedHere() compares against it.
std::optional<int> ServicesServer::bind(int preferredPort) {
  if (preferredPort > 0 && server_.bind_to_port("127.0.0.1", preferredPort)) {
    port_ = preferredPort;
  } else {
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) return std::nullopt;
  }
  watchdog_.start(port_);
  return port_;
}

// Blocks until stop() is called from another thread, as main()'s watcher does.
void ServicesServer::listen() { server_.listen_after_bind(); }

void ServicesServer::stop() { server_.stop(); }

// A page that a browser reached through a name of its own (DNS rebinding)
// sends that name: only this service's own addresses are answered.
bool ServicesServer::addressedHere(const httplib::Request &request) const {
  const std::string host = request.get_header_value("Host");
  const std::string port = ":" + std::to_string(port_);
  return host == "127.0.0.1" + port || strcasecmp(host.c_str(), ("localhost" + port).c_str()) == 0;
}

// On false the 401 is already written and the caller must simply return. The time set here is what
// main()'s watcher reads for the idle exit, so a request refused for its key does not prolong the
// service's life.
bool ServicesServer::keyed(const httplib::Request &request, httplib::Response &response, ErrorForm form) {
  if (!sameSecret(request.get_header_value("apikey"), settings_.anonKey)) {
    unauthorized(response, form, "invalid_api_key", "Invalid API key.");
    return false;
  }
  lastRequest_ = std::chrono::steady_clock::now();
  return true;
}

void ServicesServer::health(const httplib::Request &request, httplib::Response &response) {
  // Asked with a challenge, the service proves that it holds the key;
  // asked with the key, it counts as the user's request.
  const std::string challenge = request.get_param_value("challenge");
  // This branch skips keyed(): the asker need not show the key to learn whether the service holds
  // it, and lastRequest_ stays as it was.
  if (!challenge.empty()) {
    if (challenge.size() > 128 || !onlyOf(challenge, base64urlAlphabet))
      return message(response, 400, "The challenge is malformed.");
    return answer(response, 200, {{"name", "vornel-services"}, {"proof", healthProof(settings_.anonKey, challenge)}});
  }
  if (!keyed(request, response, ErrorForm::web)) return;
  // Whether AI requests can be answered at all: without a server to forward
  // them to, the program offers no generations.
  answer(response, 200, {{"name", "vornel-services"}, {"ai", {{"setUp", settings_.llmUpstream.has_value()}}}});
}

// Runs without keyed(), so it leaves nothing but a pending code in memory; the store is not
// touched until token(). All checks come before issue(), so a refused request does not push out an
// older code.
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
  // rfind at position 0 is a prefix test. A '#' is refused because the code, appended at the end,
  // would land in the fragment instead of the query.
  if (redirect.rfind("vornel://", 0) != 0 || !plainText || redirect.size() > redirectLimit)
    return refuse(response, 400, "invalid_request", "Sign-in may only return to vornel:// addresses.");
  if (method != "s256" && method != "S256")
    return refuse(response, 400, "invalid_request", "The code challenge method must be s256.");
  // challengeFor() makes 43 characters from a 32-byte digest, so a challenge of another length
  // could not match in token().
  if (challenge.size() != 43 || !onlyOf(challenge, base64urlAlphabet))
    return refuse(response, 400, "invalid_request", "The code challenge is missing or malformed.");
  const std::string code = codes_.issue(provider, challenge, redirect);
  response.set_redirect(redirect + (redirect.find('?') == std::string::npos ? "?" : "&") + "code=" + code, 302);
}

void ServicesServer::token(const httplib::Request &request, httplib::Response &response) {
  if (!keyed(request, response)) return;
  const std::string grant = request.get_param_value("grant_type");
  if (grant != "pkce" && grant != "refresh_token")
    return refuse(response, 400, "unsupported_grant_type", "The grant type must be pkce or refresh_token.");
  // JSON, or a form (whose fields the server has already read as parameters).
  Json fields = Json::object();
  // Only the start is compared, so a charset after the type does not matter.
  if (request.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0) {
    for (const char *name : {"auth_code", "code_verifier", "refresh_token"})
      if (request.has_param(name)) fields[name] = request.get_param_value(name);
  } else {
    // With false as the last argument, malformed JSON gives a discarded value instead of an
    // exception, which guarded() would answer with 500 rather than 400.
    fields = Json::parse(request.body, nullptr, false);
    if (fields.is_discarded() || !fields.is_object())
      return refuse(response, 400, "invalid_request", "The request body is not a JSON object.");
  }
  // Missing, empty and non-string fields all count as absent, so a number is not converted and
  // get<std::string>() cannot throw.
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
    // A code is spent by its first use, right or wrong; its account is made
    // only now, for a request that carries the key.
    const std::optional<PendingCodes::Pending> pending = codes_.take(*code);
    if (!pending) return refuse(response, 400, "invalid_grant", "Invalid or used sign-in code.");
    // A code issued at second 1000 expires at 1300 and is refused from 1300 on.
    if (pending->expiresAt <= store_.now())
      return refuse(response, 400, "invalid_grant", "The sign-in code has expired.");
    if (challengeFor(*verifier) != pending->challenge)
      return refuse(response, 400, "invalid_grant", "The code verifier does not match the code challenge.");
    outcome = store_.signIn(pending->provider, settings_.email);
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
          {"user", userJson(tokens.account)}});
}

// Finds the session for the access token in the Authorization header. On nothing, the 401 is
// already written in the given form and the caller must return. Like keyed(), success puts off the
// idle exit.
std::optional<AccountStore::Session> ServicesServer::bearer(const httplib::Request &request,
                                                            httplib::Response &response, ErrorForm form) {
  const auto fail = [&](const std::string &text) {
    unauthorized(response, form, "bad_jwt", text);
    return std::nullopt;
  };
  const std::string header = request.get_header_value("Authorization");
  constexpr size_t prefix = 7;  // "Bearer "
  if (header.size() <= prefix || strncasecmp(header.c_str(), "bearer ", prefix) != 0)
    return fail("Sign in to continue.");
  // "Bearer abc" has 10 characters and leaves the token "abc"; a header of 7 or fewer was refused
  // above as having no token.
  auto session = store_.sessionForAccess(header.substr(prefix));
  if (!session) return fail("Your session has expired — please sign in again.");
  lastRequest_ = std::chrono::steady_clock::now();
  return session;
}

void ServicesServer::user(const httplib::Request &request, httplib::Response &response) {
  if (!keyed(request, response)) return;
  if (const auto session = bearer(request, response)) answer(response, 200, userJson(session->account));
}

void ServicesServer::logout(const httplib::Request &request, httplib::Response &response) {
  if (!keyed(request, response)) return;
  // A missing scope means global, but "scope=" is present and empty, and is refused below.
  const std::string scope = request.has_param("scope") ? request.get_param_value("scope") : "global";
  if (scope != "global" && scope != "local" && scope != "others")
    return refuse(response, 400, "validation_failed", "The scope must be global, local or others.");
  const auto session = bearer(request, response);
  if (!session) return;
  store_.signOut(*session, scope == "global"  ? AccountStore::Scope::Global
                           : scope == "local" ? AccountStore::Scope::Local
                                              : AccountStore::Scope::Others);
  response.status = 204;
}

void ServicesServer::deleteAccount(const httplib::Request &request, httplib::Response &response) {
  if (!keyed(request, response, ErrorForm::web)) return;
  const auto session = bearer(request, response);
  if (!session) return;
  // The id comes from the session and not from the request, so a caller can delete only the
  // account they are signed in to.
  store_.deleteAccount(session->account.id);
  response.status = 204;
}

}  // namespace vornel::services
