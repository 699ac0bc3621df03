/*
 * Turns the address a user names into the endpoint for AI requests and posts one request body
 * there. parse() settles origin and path once, so postChatCompletion() uses them as they are; an
 * exchange without a reply comes back as status 0 with a text from failureText().
 */
#include "llm_upstream.h"

#include <httplib.h>

namespace vornel::services {
namespace {

bool endsWith(const std::string &text, const std::string &tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// httplib's own names of its errors are single words.
std::string failureText(httplib::Error error) {
  switch (error) {
    case httplib::Error::Connection: return "could not connect";
    case httplib::Error::ConnectionTimeout: return "could not connect in time";
    case httplib::Error::Read: return "no reply in time";
    case httplib::Error::SSLConnection:
    case httplib::Error::SSLLoadingCerts:
    case httplib::Error::SSLServerVerification: return "the secure connection failed";
    default: return "the request failed";
  }
}

}  // namespace

std::optional<LlmUpstream> LlmUpstream::parse(const std::string &address) {
  const size_t scheme = address.find("://");
  if (scheme == std::string::npos) return std::nullopt;
  const std::string name = address.substr(0, scheme);
  if (name != "http" && name != "https") return std::nullopt;
  const size_t pathStart = address.find('/', scheme + 3);
  LlmUpstream upstream{address, address.substr(0, pathStart),
                       pathStart == std::string::npos ? "" : address.substr(pathStart)};
  if (upstream.origin.size() == scheme + 3) return std::nullopt;
  while (endsWith(upstream.path, "/")) upstream.path.pop_back();
  if (!endsWith(upstream.path, "/chat/completions")) {
    upstream.path += endsWith(upstream.path, "/v1") ? "/chat/completions" : "/v1/chat/completions";
  }
  return upstream;
}

UpstreamReply postChatCompletion(const LlmUpstream &upstream, const std::string &apiKey, const std::string &body,
                                 std::chrono::seconds timeout) {
  httplib::Client client(upstream.origin);
  client.set_connection_timeout(std::chrono::seconds(10));
  client.set_read_timeout(timeout);
  client.set_write_timeout(timeout);
  if (!apiKey.empty()) client.set_bearer_token_auth(apiKey);
  const httplib::Result result = client.Post(upstream.path, body, "application/json");
  // An HTTP error such as 500 is still a result and is passed on with its body; only an exchange
  // without a reply ends here.
  if (!result) return {0, {}, failureText(result.error())};
  return {result->status, result->body, {}};
}

}  // namespace vornel::services
