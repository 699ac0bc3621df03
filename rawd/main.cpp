// vornel-rawd: the engine's RAW decoder. It reads framed requests on
// standard input and answers each on standard output; diagnostics go to
// standard error. A file it cannot decode is answered with Error and the
// decoder carries on with the next request.

#include <tbb/global_control.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <exception>
#include <new>
#include <variant>

#include "gpu/engine_threads.h"
#include "raw_file.h"
#include "wire.h"

namespace {

using namespace vornel;
namespace req = raw_proto::request;
namespace rep = raw_proto::response;

// Files bigger than this are refused (after their bytes are drained so the
// stream stays in step): no camera writes RAW files of 4 GiB.
constexpr std::uint64_t kMaxFileBytes = 4ull << 30;

struct Reply {
  raw_proto::Response message;
  // A develop's frame is made as it is sent.
  std::variant<ImageBytes, rawd::FrameRows> payload;
};

Reply error_reply(std::string message) { return {rep::Error{std::move(message)}, {}}; }

class Decoder {
 public:
  explicit Decoder(raw_proto::FrameReader &in) : in_(in) {}

  // Answers one request; false when standard input broke in a payload.
  bool serve(const raw_proto::Request &request) {
    Reply reply = std::visit([this](const auto &message) { return answer(message); }, request);
    if (broken_input_) return false;
    if (const auto *frame = std::get_if<rawd::FrameRows>(&reply.payload))
      return rawd::write_frame(STDOUT_FILENO, reply.message, *frame);
    return rawd::write_reply(STDOUT_FILENO, reply.message, std::get<ImageBytes>(reply.payload));
  }

 private:
  Reply answer(const req::Hello &) { return {rep::Hello{raw_proto::kProtocolVersion}, {}}; }

  Reply answer(const req::Open &open) {
    auto file = read_file(open.len);
    if (!file) return error_reply("the RAW file is too large to hold in memory");
    auto opened = rawd::OpenedRaw::open(std::move(*file));
    if (!opened.has_value()) return error_reply(opened.error());
    auto raw = std::move(opened.value());
    std::uint64_t handle = next_handle_++;
    rep::Opened reply{handle, raw->meta()};
    opened_.emplace(handle, std::move(raw));
    return {std::move(reply), {}};
  }

  Reply answer(const req::Develop &develop) {
    auto found = opened_.find(develop.handle);
    if (found == opened_.end()) return error_reply("unknown handle " + std::to_string(develop.handle));
    auto developed = found->second->develop(develop.wb);
    if (!developed.has_value()) return error_reply(developed.error());
    auto &frame = developed.value();
    rep::Developed reply{frame.width, frame.height, frame.gain, frame.wb_scale,
                         std::uint64_t{frame.width} * frame.height * 6};
    return {reply, std::move(frame)};
  }

  Reply answer(const req::Thumbnail &thumbnail) {
    auto file = read_file(thumbnail.len);
    if (!file) return error_reply("the RAW file is too large to hold in memory");
    auto preview = rawd::extract_preview(*file);
    if (!preview.has_value()) return error_reply(preview.error());
    auto &bytes = preview.value();
    return {rep::Thumbnail{bytes.size()}, std::move(bytes)};
  }

  Reply answer(const req::Close &close) {
    opened_.erase(close.handle);
    return {rep::Closed{}, {}};
  }

  // The request's payload; none when it is too large to hold, in which case
  // its bytes are consumed and dropped.
  std::optional<ImageBytes> read_file(std::uint64_t len) {
    if (len <= kMaxFileBytes) {
      try {
        // Read front to back by this thread: the workers take the pages'
        // first touch beforehand.
        ImageBytes file(static_cast<std::size_t>(len));
        gpu::touch_pages_in_parallel(std::as_writable_bytes(std::span(file)));
        if (in_.read_exact(file)) broken_input_ = true;
        return file;
      } catch (const std::bad_alloc &) {
        // Fall through: drain the bytes so the next request starts in step.
      }
    }
    std::vector<std::uint8_t> chunk(1 << 20);
    for (std::uint64_t left = len; left > 0 && !broken_input_;) {
      std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(left, chunk.size()));
      if (in_.read_exact(std::span(chunk).first(take))) broken_input_ = true;
      left -= take;
    }
    return std::nullopt;
  }

  raw_proto::FrameReader &in_;
  std::map<std::uint64_t, std::unique_ptr<rawd::OpenedRaw>> opened_;
  std::uint64_t next_handle_ = 1;
  bool broken_input_ = false;
};

}  // namespace

int main() {
  // The decoder works while the engine waits for it: it leaves the same
  // processor free for the application's interface thread.
  const tbb::global_control threads(tbb::global_control::max_allowed_parallelism, gpu::engine_threads());
  raw_proto::FrameReader in(STDIN_FILENO, std::chrono::milliseconds::max());
  Decoder decoder(in);
  for (;;) {
    auto incoming = rawd::read_request(in);
    if (!incoming.has_value()) {
      std::fprintf(stderr, "vornel-rawd: %s\n", incoming.error().message.c_str());
      return 1;
    }
    if (!incoming.value()) return 0;
    auto &request = *incoming.value();
    try {
      if (auto *problem = std::get_if<std::string>(&request)) {
        if (!rawd::write_reply(STDOUT_FILENO, raw_proto::response::Error{*problem}, {})) return 1;
        continue;
      }
      if (!decoder.serve(std::get<raw_proto::Request>(request))) return 1;
    } catch (const std::bad_alloc &) {
      if (!rawd::write_reply(STDOUT_FILENO, raw_proto::response::Error{"out of memory"}, {})) return 1;
    } catch (const std::exception &failure) {
      // Nothing in a file may end the decoder: the request fails, the
      // decoder carries on with the next one.
      if (!rawd::write_reply(STDOUT_FILENO, raw_proto::response::Error{failure.what()}, {})) return 1;
    }
  }
}
