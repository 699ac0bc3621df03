#include "core/rawd.h"

#include <cmath>
#include <system_error>

#include "core/rawd_helper.h"
#include "core/rawd_locate.h"

namespace vornel::rawd {
namespace {

namespace req = raw_proto::request;
namespace rep = raw_proto::response;

RawdError reply_error(std::string text) { return {RawdError::Kind::Reply, std::move(text)}; }

}  // namespace

struct DecoderClient::Answer {
  raw_proto::Response reply;
  ImageBytes payload;
  std::uint64_t generation;
};

DecoderClient::DecoderClient(std::chrono::milliseconds inactivity_limit) : inactivity_limit_(inactivity_limit) {}

DecoderClient::~DecoderClient() = default;

std::optional<RawdError> DecoderClient::set_helper_path(const std::filesystem::path &path) {
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(path, ignored))
    return RawdError{RawdError::Kind::Start, "RAW decoder path " + path.string() + " is not a file"};
  std::lock_guard decoder(decoder_lock_);
  if (helper_) return RawdError{RawdError::Kind::Start, "RAW decoder path cannot change after decoding has started"};
  std::lock_guard configured(path_lock_);
  configured_path_ = path;
  return std::nullopt;
}

void DecoderClient::set_inactivity_limit(std::chrono::milliseconds limit) {
  std::lock_guard decoder(decoder_lock_);
  inactivity_limit_ = limit;
  if (helper_) helper_->set_inactivity_limit(limit);
}

RawdResult<DecoderClient::Answer> DecoderClient::call(const raw_proto::Request &request,
                                                      std::span<const std::uint8_t> payload,
                                                      std::optional<std::uint64_t> generation,
                                                      raw_proto::PayloadSink *sink) {
  RawdResult<Answer> answer = [&] {
    std::lock_guard decoder(decoder_lock_);
    return exchange(request, payload, generation, sink);
  }();
  send_pending_closes_if_free();
  return answer;
}

RawdResult<DecoderClient::Answer> DecoderClient::exchange(const raw_proto::Request &request,
                                                          std::span<const std::uint8_t> payload,
                                                          std::optional<std::uint64_t> generation,
                                                          raw_proto::PayloadSink *sink) {
  using Cause = raw_proto::IoError::Cause;
  // A process started from here on has a generation above any handle's.
  if (generation && (!helper_ || *generation != generation_))
    return RawdError{RawdError::Kind::Stale,
                     "the RAW decoder was restarted after this file was opened; open the file again"};
  // A request that carries its whole file may go to a fresh decoder when the
  // one it met had gone (died while idle, say): only a second failure is the
  // caller's. Requests on a handle cannot move to another process.
  for (int attempt = 1;; ++attempt) {
    if (!helper_) {
      std::optional<std::filesystem::path> configured;
      {
        std::lock_guard path(path_lock_);
        configured = configured_path_;
      }
      auto program = locate_decoder(process_locate_inputs(std::move(configured)));
      if (!program.has_value()) return program.error();
      auto started = Helper::start(program.value(), inactivity_limit_);
      if (!started.has_value()) return started.error();
      helper_ = std::move(started.value());
      ++generation_;
    }
    auto exchange = helper_->call(request, payload, sink);
    if (exchange.has_value()) {
      if (const auto *error = std::get_if<rep::Error>(&exchange.value().reply)) return reply_error(error->message);
      return Answer{std::move(exchange.value().reply), std::move(exchange.value().payload), generation_};
    }
    helper_.reset();
    const raw_proto::IoError &failure = exchange.error();
    const bool gone = failure.cause == Cause::Gone || failure.cause == Cause::Unsent;
    if (gone && !generation && attempt == 1) continue;
    // A decoder that never took the request, or hung, failed on its own; one
    // that broke off after reading the file most likely failed on the file.
    const bool decoder_fault = failure.cause == Cause::Unsent || failure.cause == Cause::Silent;
    return RawdError{decoder_fault ? RawdError::Kind::Lost : RawdError::Kind::Stopped, failure.message};
  }
}

RawdResult<OpenedFile> DecoderClient::open(std::span<const std::uint8_t> file) {
  auto answer = call(req::Open{file.size()}, file, std::nullopt);
  if (!answer.has_value()) return answer.error();
  auto *opened = std::get_if<rep::Opened>(&answer.value().reply);
  if (opened == nullptr) return reply_error("unexpected response to Open");
  return OpenedFile{{answer.value().generation, opened->handle}, std::move(opened->meta)};
}

RawdResult<DevelopedFrame> DecoderClient::develop(DecoderHandle handle, std::optional<Multipliers> wb) {
  // The frame arrives whole, in one piece read straight into it.
  class WholeFrame : public raw_proto::PayloadSink {
   public:
    std::span<std::uint8_t> start(const raw_proto::Response &, std::uint64_t len) override {
      pixels = raw_proto::payload_storage(len);
      return pixels;
    }
    void take(std::span<const std::uint8_t>) override {}
    ImageBytes pixels;
  } whole;
  auto developed = develop(handle, wb, whole);
  if (!developed.has_value()) return developed.error();
  const rep::Developed &reply = developed.value();
  return DevelopedFrame{reply.width, reply.height, reply.gain, reply.wb_scale, std::move(whole.pixels)};
}

RawdResult<rep::Developed> DecoderClient::develop(DecoderHandle handle, std::optional<Multipliers> wb,
                                                  raw_proto::PayloadSink &sink) {
  if (wb)
    for (float &multiplier : *wb)
      if (!std::isfinite(multiplier) || multiplier < 0) multiplier = 0;
  auto answer = call(req::Develop{handle.id, wb}, {}, handle.generation, &sink);
  if (!answer.has_value()) return answer.error();
  auto *developed = std::get_if<rep::Developed>(&answer.value().reply);
  if (developed == nullptr) return reply_error("unexpected response to Develop");
  return *developed;
}

RawdResult<ImageBytes> DecoderClient::thumbnail(std::span<const std::uint8_t> file) {
  auto answer = call(req::Thumbnail{file.size()}, file, std::nullopt);
  if (!answer.has_value()) return answer.error();
  if (!std::holds_alternative<rep::Thumbnail>(answer.value().reply))
    return reply_error("unexpected response to Thumbnail");
  return std::move(answer.value().payload);
}

void DecoderClient::close(DecoderHandle handle) {
  {
    std::lock_guard closes(close_lock_);
    pending_closes_.push_back(handle);
  }
  send_pending_closes_if_free();
}

void DecoderClient::send_pending_closes() {
  std::vector<DecoderHandle> handles;
  {
    std::lock_guard closes(close_lock_);
    handles.swap(pending_closes_);
  }
  // A stale handle is refused inside exchange() without reaching any process.
  for (const DecoderHandle &handle : handles) (void)exchange(req::Close{handle.id}, {}, handle.generation);
}

void DecoderClient::send_pending_closes_if_free() {
  // A close queued while another thread held the decoder is sent by that
  // thread after its unlock: either this try succeeds, or the holder, whose
  // unlock comes after the queueing, finds the close here on its way out.
  for (;;) {
    {
      std::lock_guard closes(close_lock_);
      if (pending_closes_.empty()) return;
    }
    std::unique_lock decoder(decoder_lock_, std::try_to_lock);
    if (!decoder.owns_lock()) return;
    send_pending_closes();
  }
}

DecoderClient &shared_decoder() {
  // Never destroyed: exit tears the process down without killing a decoder
  // that another thread may still be talking to.
  static DecoderClient *client = new DecoderClient();
  return *client;
}

std::optional<RawdError> set_helper_path(const std::filesystem::path &path) {
  return shared_decoder().set_helper_path(path);
}
RawdResult<OpenedFile> open(std::span<const std::uint8_t> file) { return shared_decoder().open(file); }
RawdResult<DevelopedFrame> develop(DecoderHandle handle, std::optional<Multipliers> wb) {
  return shared_decoder().develop(handle, wb);
}
RawdResult<ImageBytes> thumbnail(std::span<const std::uint8_t> file) { return shared_decoder().thumbnail(file); }
void close(DecoderHandle handle) { shared_decoder().close(handle); }

}  // namespace vornel::rawd
