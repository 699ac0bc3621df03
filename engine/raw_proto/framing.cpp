/*
 * Exchanges framed messages with the RAW decoder over file descriptors: a 4-byte length, that many
 * bytes of JSON, then raw payload bytes that the prefix does not count. Waiting is done in poll,
 * with a limit that starts anew after each transfer, so it bounds silence and not the total time.
 * A reply's payload has to be read before the next read_message, or its first bytes would be taken
 * for a length. Failures come back as IoError values, and one in mid-frame leaves the stream
 * between message boundaries.
 */
#include "raw_proto/framing.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "raw_proto/limits.h"
#include "raw_proto/request_json.h"
#include "raw_proto/response_json.h"

namespace vornel::raw_proto {
namespace {

IoError system_error(int error) { return IoError{std::strerror(error), IoError::Cause::Gone}; }

// Limits below a second are written in milliseconds, so that a short limit
// never reads as "0 s".
IoError silence(std::chrono::milliseconds limit) {
  // Whole seconds are truncated: 1500 ms reads as "1 s".
  std::string span = limit < std::chrono::seconds(1)
                         ? std::to_string(limit.count()) + " ms"
                         : std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit).count()) + " s";
  return IoError{"no data from the RAW decoder for " + span, IoError::Cause::Silent};
}

int poll_ms(std::chrono::milliseconds limit) {
  // The largest duration stands for no limit, which poll expects as -1; other long limits are
  // capped, since poll takes an int.
  if (limit == std::chrono::milliseconds::max()) return -1;
  return static_cast<int>(std::min<std::chrono::milliseconds::rep>(limit.count(), INT32_MAX));
}

// Waits until `fd` is ready for `events`; false when the limit passed first.
IoResult<bool> wait_ready(int fd, short events, std::chrono::milliseconds limit) {
  pollfd entry{fd, events, 0};
  for (;;) {
    int ready = ::poll(&entry, 1, poll_ms(limit));
    // Also true when poll reports only an error or hang-up; the send or read that follows then
    // returns the actual failure.
    if (ready > 0) return true;
    if (ready == 0) return false;
    // A signal restarts the wait with the full limit.
    if (errno != EINTR) return system_error(errno);
  }
}

}  // namespace

FrameWriter::FrameWriter(int socket_fd, std::chrono::milliseconds inactivity_limit)
    : fd_(socket_fd), limit_(inactivity_limit) {}

std::optional<IoError> FrameWriter::write_all(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    auto ready = wait_ready(fd_, POLLOUT, limit_);
    if (!ready.has_value()) return ready.error();
    if (!ready.value()) return silence(limit_);
    // MSG_NOSIGNAL makes a closed peer an EPIPE error instead of a SIGPIPE that could end the
    // process. MSG_DONTWAIT takes only what fits now, so any waiting happens in poll, where the
    // limit applies.
    ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return system_error(errno);
    }
    if (sent == 0) return IoError{"failed to write whole buffer", IoError::Cause::Gone};
    bytes = bytes.subspan(static_cast<std::size_t>(sent));
  }
  return std::nullopt;
}

FrameReader::FrameReader(int fd, std::chrono::milliseconds inactivity_limit) : fd_(fd), limit_(inactivity_limit) {}

IoResult<std::size_t> FrameReader::read_some(std::span<std::uint8_t> into) {
  for (;;) {
    auto ready = wait_ready(fd_, POLLIN, limit_);
    if (!ready.has_value()) return ready.error();
    if (!ready.value()) return silence(limit_);
    ssize_t got = ::read(fd_, into.data(), into.size());
    if (got > 0) return static_cast<std::size_t>(got);
    // Zero means end of stream only because `into` is never empty here; read_exact asks for bytes
    // only while some are still wanted.
    if (got == 0) return IoError{"failed to fill whole buffer", IoError::Cause::Gone};
    if (errno != EINTR && errno != EAGAIN) return system_error(errno);
  }
}

std::optional<IoError> FrameReader::read_exact(std::span<std::uint8_t> out) {
  while (!out.empty()) {
    // Buffered bytes must go out first to keep stream order. With 4 bytes buffered and 10 wanted,
    // 4 are copied and the loop fetches the other 6.
    if (begin_ < end_) {
      std::size_t take = std::min(out.size(), end_ - begin_);
      std::memcpy(out.data(), buffer_.data() + begin_, take);
      begin_ += take;
      out = out.subspan(take);
      continue;
    }
    // Large payloads go straight into their destination; small reads are
    // served from the buffer so that a frame costs few system calls.
    bool direct = out.size() >= buffer_.size();
    // The buffer is used up at this point, so a direct read skips nothing. A refill may take in
    // bytes beyond this request; they stay for the next call, so one stream must be read through
    // one FrameReader.
    auto got = direct ? read_some(out) : read_some(buffer_);
    if (!got.has_value()) return got.error();
    if (direct) {
      out = out.subspan(got.value());
    } else {
      begin_ = 0;
      end_ = got.value();
    }
  }
  return std::nullopt;
}

std::array<std::uint8_t, 4> encode_frame_length(std::uint32_t length) {
  // Least significant byte first, whatever the host's byte order: 0x01020304 is sent as 04 03 02
  // 01.
  return {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
          static_cast<std::uint8_t>(length >> 16), static_cast<std::uint8_t>(length >> 24)};
}

std::uint32_t decode_frame_length(const std::array<std::uint8_t, 4> &prefix) {
  return std::uint32_t{prefix[0]} | std::uint32_t{prefix[1]} << 8 | std::uint32_t{prefix[2]} << 16 |
         std::uint32_t{prefix[3]} << 24;
}

std::optional<IoError> write_message(FrameWriter &writer, const Request &request,
                                     std::span<const std::uint8_t> payload) {
  std::string json = request_to_json(request);
  // Checked before the cast below, which would silently drop the high bits and announce too short
  // a message.
  if (json.size() > UINT32_MAX) return IoError{"control message exceeds u32 length"};
  auto prefix = encode_frame_length(static_cast<std::uint32_t>(json.size()));
  // Prefix and JSON are joined so that they go out in one write_all; the payload follows from the
  // caller's memory without a copy.
  std::string frame(prefix.begin(), prefix.end());
  frame += json;
  if (auto failed = writer.write_all({reinterpret_cast<const std::uint8_t *>(frame.data()), frame.size()}))
    return failed;
  return writer.write_all(payload);
}

IoResult<Response> read_message(FrameReader &reader) {
  std::array<std::uint8_t, 4> prefix{};
  if (auto failed = reader.read_exact(prefix)) return *failed;
  std::uint32_t length = decode_frame_length(prefix);
  // Tested before the allocation, since a corrupt prefix could otherwise demand almost 4 GiB.
  if (length > kMaxControlMessageBytes)
    return IoError{"the RAW decoder announced a control message of " + std::to_string(length) +
                   " bytes, more than the " + std::to_string(kMaxControlMessageBytes) + " allowed"};
  std::string text(length, '\0');
  if (auto failed = reader.read_exact({reinterpret_cast<std::uint8_t *>(text.data()), text.size()})) return *failed;
  return response_from_json(text);
}

ImageBytes payload_storage(std::uint64_t len) {
  // The pipe is read front to back by one thread; the workers take the
  // pages' first touch beforehand, so the read pays no page faults.
  ImageBytes bytes(static_cast<std::size_t>(len));
  gpu::touch_pages_in_parallel(std::as_writable_bytes(std::span(bytes)));
  return bytes;
}

IoResult<ImageBytes> read_payload(FrameReader &reader, std::uint64_t len) {
  ImageBytes bytes = payload_storage(len);
  if (auto failed = reader.read_exact(bytes)) return *failed;
  return bytes;
}

std::optional<IoError> read_payload_into(FrameReader &reader, const Response &reply, std::uint64_t len,
                                         PayloadSink &sink) {
  // With no payload the sink is never started.
  if (len == 0) return std::nullopt;
  const std::span<std::uint8_t> buffer = sink.start(reply, len);
  if (buffer.empty()) return IoError{"the payload has nowhere to go"};
  for (std::uint64_t left = len; left > 0;) {
    // The front of the same buffer is filled again for each piece, so the sink must be done with
    // the bytes when take returns. A length of 10 with a buffer of 4 gives pieces of 4, 4 and 2.
    const std::span<std::uint8_t> piece =
        buffer.first(static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size())));
    // On failure the sink may already have taken earlier pieces, so its result is incomplete.
    if (auto failed = reader.read_exact(piece)) return failed;
    sink.take(piece);
    left -= piece.size();
  }
  return std::nullopt;
}

}  // namespace vornel::raw_proto
