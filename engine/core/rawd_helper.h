#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "core/rawd_error.h"
#include "raw_proto/framing.h"
#include "raw_proto/messages.h"

namespace vornel::rawd {

// One reply with the payload that came behind it (empty when none).
struct Exchange {
  raw_proto::Response reply;
  ImageBytes payload;
};

// One running decoder process. Its standard input is a socket (so a dead
// decoder gives EPIPE, never SIGPIPE), its standard output a pipe, its
// standard error the engine's. Destroying the helper kills the process,
// reaps it and closes both ends.
// How long a starting decoder may take to answer the handshake. Starting is
// quick, but a sanitizer-built program on a loaded machine can take seconds,
// and a short exchange limit must not turn that into a failed start.
inline constexpr std::chrono::milliseconds kStartLimit = std::chrono::seconds(30);

class Helper {
 public:
  // Starts the program and performs the handshake within `start_limit`;
  // later exchanges fail after `inactivity_limit` without a byte moving.
  static RawdResult<std::unique_ptr<Helper>> start(const std::filesystem::path &program,
                                                   std::chrono::milliseconds inactivity_limit,
                                                   std::chrono::milliseconds start_limit = kStartLimit);
  ~Helper();
  Helper(const Helper &) = delete;
  Helper &operator=(const Helper &) = delete;

  // One request and its reply. Lengths over the protocol's ceilings are
  // refused before anything is allocated. With a sink, the reply's payload
  // goes there and the exchange's payload stays empty.
  raw_proto::IoResult<Exchange> call(const raw_proto::Request &request, std::span<const std::uint8_t> payload,
                                     raw_proto::PayloadSink *sink = nullptr);

  void set_inactivity_limit(std::chrono::milliseconds limit);

 private:
  Helper(pid_t pid, int input_fd, int output_fd, std::chrono::milliseconds inactivity_limit);

  pid_t pid_;
  int input_fd_;
  int output_fd_;
  raw_proto::FrameWriter writer_;
  raw_proto::FrameReader reader_;
};

}  // namespace vornel::rawd
