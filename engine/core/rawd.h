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
// decoder counts as hung: long enough for the largest RAW file on a
// two-core machine, since a develop is silent until its pixels are ready.
inline constexpr std::chrono::milliseconds kDefaultInactivityLimit = std::chrono::minutes(3);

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
  // The preview image the file carries, in its own format.
  RawdResult<ImageBytes> thumbnail(std::span<const std::uint8_t> file);
  // Lets the decoder drop the file; every outcome is ignored, and a handle
  // of an earlier decoder process is not sent at all.
  void close(DecoderHandle handle);

 private:
  struct Answer;
  // The one road into the decoder: starts one when none runs, then one
  // exchange. With `generation`, the exchange happens only on that process.
  RawdResult<Answer> call(const raw_proto::Request &request,
                          std::span<const std::uint8_t> payload,
                          std::optional<std::uint64_t> generation);

  const std::chrono::milliseconds inactivity_limit_;
  std::mutex decoder_lock_;  // taken before path_lock_, never after
  std::unique_ptr<Helper> helper_;
  std::uint64_t generation_ = 0;  // of helper_; counts every start
  std::mutex path_lock_;
  std::optional<std::filesystem::path> configured_path_;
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
