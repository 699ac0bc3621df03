#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace vornel::services {

// The OpenAI-compatible server that answers AI requests (llama.cpp's server,
// Ollama, vLLM or a hosted one), as the user named it.
struct LlmUpstream {
  std::string address;  // as named, for messages
  std::string origin;   // scheme, host and port
  std::string path;     // of its chat-completions endpoint

  // A server address ("http://127.0.0.1:8080", ".../v1") or its endpoint
  // (".../v1/chat/completions"); nothing when it is no http(s) address.
  static std::optional<LlmUpstream> parse(const std::string &address);
};

struct UpstreamReply {
  int status = 0;  // 0: no HTTP reply
  std::string body;
  std::string failure;  // why there was no reply
};

// Posts one chat-completions body, with the key as bearer when there is one.
UpstreamReply postChatCompletion(const LlmUpstream &upstream, const std::string &apiKey, const std::string &body,
                                 std::chrono::seconds timeout);

}  // namespace vornel::services
