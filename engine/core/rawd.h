#pragma once

// The engine's client of the RAW decoder program vornel-rawd: one process
// per engine process, started on first need, checked with a handshake, and
// spoken to strictly one exchange at a time.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "core/rawd_error.h"
#include "gpu/image_allocator.h"
#include "raw_proto/framing.h"
#include "raw_proto/messages.h"

namespace vornel::rawd {

class Helper;

// A file the decoder holds open. The generation names the decoder process
// that issued the id: after a restart the new process never sees an id of
// its predecessor, which it could confuse with one of its own files.
struct DecoderHandle {
  std::uint64_t generation = 0;
  std::uint64_t id = 0;

  bool operator==(const DecoderHandle &) const = default;
};

struct OpenedFile {
  DecoderHandle handle;
  raw_proto::RawMeta meta;
};

// Linear camera RGB: width × height pixels of three little-endian uint16
// samples; a sample s stands for s × gain ÷ 65535. The decoder's length is
// passed on unchecked: the develop step compares it with the frame size.
struct DevelopedFrame {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  float gain = 1;
  std::array<float, 3> wb_scale{1, 1, 1};
  ImageBytes pixels;
};

// White-balance multipliers for the camera's red, green, blue and second
// green; a second green of 0 means "the same as green".
using Multipliers = std::array<float, 4>;

// How long an exchange may go without a single byte moving before the
// decoder counts as hung, is killed and the request fails. A develop is
// silent until its pixels are ready, so this must cover the slowest develop
// of a large RAW file; beyond it every RAW call of every session would wait
// on a decoder that loops or has stopped.
inline constexpr std::chrono::milliseconds kDefaultInactivityLimit = std::chrono::seconds(30);

class DecoderClient {
 public:
  explicit DecoderClient(std::chrono::milliseconds inactivity_limit = kDefaultInactivityLimit);
  ~DecoderClient();
  DecoderClient(const DecoderClient &) = delete;
  DecoderClient &operator=(const DecoderClient &) = delete;

  // Fixes the program to start; refused when `path` is not a file or while
  // a decoder runs.
  std::optional<RawdError> set_helper_path(const std::filesystem::path &path);

  // Sends the file; the decoder keeps it under the handle it answers.
  RawdResult<OpenedFile> open(std::span<const std::uint8_t> file);
  // Develops an opened file at `wb`, or at the as-shot balance when none.
  // Negative and non-finite multipliers are sent as 0.
  RawdResult<DevelopedFrame> develop(DecoderHandle handle, std::optional<Multipliers> wb);
  // The same with the frame's samples going to `sink` as they arrive (its
  // start sees the Developed reply); answers the reply.
  RawdResult<raw_proto::response::Developed> develop(DecoderHandle handle, std::optional<Multipliers> wb,
                                                     raw_proto::PayloadSink &sink);
  // The preview image the file carries, in its own format.
  RawdResult<ImageBytes> thumbnail(std::span<const std::uint8_t> file);
  // Lets the decoder drop the file; every outcome is ignored, and a handle
  // of an earlier decoder process is not sent at all. Never waits for the
  // decoder: while another exchange runs, its caller sends the close when
  // it is done (a photo is closed under its session's lock, which a hung
  // decoder must not hold up).
  void close(DecoderHandle handle);

  // Replaces the inactivity limit for the exchanges from here on; for tests
  // that wait for a hung decoder to be given up.
  void set_inactivity_limit(std::chrono::milliseconds limit);

 private:
  struct Answer;
  // The one road into the decoder: starts one when none runs, then one
  // exchange. With `generation`, the exchange happens only on that process.
  // With a sink, the reply's payload goes there.
  RawdResult<Answer> call(const raw_proto::Request &request, std::span<const std::uint8_t> payload,
                          std::optional<std::uint64_t> generation, raw_proto::PayloadSink *sink = nullptr);
  // call() under the decoder lock.
  RawdResult<Answer> exchange(const raw_proto::Request &request, std::span<const std::uint8_t> payload,
                              std::optional<std::uint64_t> generation, raw_proto::PayloadSink *sink = nullptr);
  // Sends the closes that waited for the decoder: under the decoder lock,
  // or, from send_pending_closes_if_free, when it can be had at once.
  void send_pending_closes();
  void send_pending_closes_if_free();

  std::mutex decoder_lock_;  // taken before path_lock_ and close_lock_, never after
  std::chrono::milliseconds inactivity_limit_;
  std::unique_ptr<Helper> helper_;
  std::uint64_t generation_ = 0;  // of helper_; counts every start
  std::mutex path_lock_;
  std::optional<std::filesystem::path> configured_path_;
  std::mutex close_lock_;
  std::vector<DecoderHandle> pending_closes_;
};

// The engine's one decoder, shared by every session and the thumbnail call;
// it lives until the process ends, which closes the decoder's input.
DecoderClient &shared_decoder();

// The shared decoder's operations, as the engine calls them.
std::optional<RawdError> set_helper_path(const std::filesystem::path &path);
RawdResult<OpenedFile> open(std::span<const std::uint8_t> file);
RawdResult<DevelopedFrame> develop(DecoderHandle handle, std::optional<Multipliers> wb);
RawdResult<ImageBytes> thumbnail(std::span<const std::uint8_t> file);
void close(DecoderHandle handle);

}  // namespace vornel::rawd
