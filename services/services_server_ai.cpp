// The AI endpoint of the service: OpenAI's chat completions, forwarded to
// the user's server within the account's monthly allowance.

#include "services_server.h"

namespace vornel::services {
namespace {

using Json = nlohmann::json;

// OpenAI's form of an error, which its clients show, with the "message"
// the application reads.
void aiError(httplib::Response &response, int status, const std::string &text, const char *type) {
  response.status = status;
  response.set_content(
      Json{{"message", text}, {"error", {{"message", text}, {"type", type}, {"code", nullptr}}}}.dump(),
      "application/json");
}

// Parsing with exceptions off turns text that is not JSON, such as an HTML page, into a discarded
// value instead of a throw. Only the outline is checked: {"choices":[{}]} passes, {"choices":[]}
// does not.
bool isChatCompletion(const std::string &body) {
  const Json json = Json::parse(body, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return false;
  const auto choices = json.find("choices");
  return choices != json.end() && choices->is_array() && !choices->empty() && choices->front().is_object();
}

// Holds one of the AI workers while it lives, when one is free.
class AiSlot {
 public:
  // The slot counts itself before it compares: with a limit of 8, the eighth request gets 8 and is
  // held, the ninth gets 9 and is not. The destructor takes one off in both cases, so a refused
  // request leaves the count right too. inFlight_ must stay declared before held_, whose
  // initializer uses it.
  AiSlot(std::atomic<int> &inFlight, int limit) : inFlight_(inFlight), held_(++inFlight_ <= limit) {}
  ~AiSlot() { --inFlight_; }
  AiSlot(const AiSlot &) = delete;
  AiSlot &operator=(const AiSlot &) = delete;
  bool held() const { return held_; }

 private:
  std::atomic<int> &inFlight_;
  const bool held_;
};

}  // namespace

void ServicesServer::chatCompletion(const httplib::Request &request, httplib::Response &response) {
  if (!keyed(request, response, ErrorForm::openAi)) return;
  const auto session = bearer(request, response, ErrorForm::openAi);
  if (!session) return;
  Json body = Json::parse(request.body, nullptr, false);
  if (body.is_discarded() || !body.is_object())
    return aiError(response, 400, "The request body is not a JSON object.", "invalid_request_error");
  if (!settings_.llmUpstream) {
    return aiError(response, 503,
                   "AI isn't set up on this computer: name an OpenAI-compatible server in VORNEL_LLM_UPSTREAM.",
                   "server_error");
  }
  // Lives to the end of this method, so the slot stays taken while forward waits for the model. It
  // comes before the allowance is touched, so a 429 costs the account nothing.
  const AiSlot slot(aiInFlight_, aiWorkers);
  if (!slot.held())
    return aiError(response, 429, "Too many AI requests at once; try again in a moment.", "rate_limit_error");
  forward(*session, std::move(body), response);
}

void ServicesServer::forward(const AccountStore::Session &session, Json body, httplib::Response &response) {
  const AccountStore::Allowance allowance = store_.takeAllowance(session.account.id, settings_.monthlyLimit);
  response.set_header("X-Vornel-AI-Remaining", std::to_string(allowance.remaining));
  response.set_header("X-Vornel-AI-Limit", std::to_string(allowance.limit));
  if (!allowance.granted)
    return aiError(response, 402, "This month's AI allowance is used up; it renews next month.", "insufficient_quota");
  // A configured model replaces the one the client named; with none configured, the client's
  // choice goes through.
  if (!settings_.llmModel.empty()) body["model"] = settings_.llmModel;
  const UpstreamReply reply =
      postChatCompletion(*settings_.llmUpstream, settings_.llmApiKey, body.dump(), settings_.upstreamTimeout);
  if (reply.status == 200 && isChatCompletion(reply.body)) {
    response.status = 200;
    response.set_content(reply.body, "application/json");
    return;
  }
  // The two headers were set before this request was given back, so they are dropped with it.
  store_.returnAllowance(session.account.id);
  // The application reads 401 and 402 as its own account's state: the
  // server's answer is never passed through.
  response.headers.erase("X-Vornel-AI-Remaining");
  response.headers.erase("X-Vornel-AI-Limit");
  const std::string &address = settings_.llmUpstream->address;
  // Status 0 stands for no reply, with the reason in failure; 200 gets here only when the body
  // failed isChatCompletion. An upstream 401 thus reaches the client as a 502 whose text names
  // HTTP 401.
  aiError(response, 502,
          reply.status == 0 ? "The AI server at " + address + " did not answer: " + reply.failure + "."
          : reply.status == 200
              ? "The AI server at " + address + " answered with no chat completion."
              : "The AI server at " + address + " answered HTTP " + std::to_string(reply.status) + ".",
          "server_error");
}

}  // namespace vornel::services
