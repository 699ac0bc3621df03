#pragma once

// Frames on the decoder's pipes: a 4-byte little-endian length, that many
// bytes of JSON control message, then the payload that the message announces.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "gpu/image_allocator.h"
#include "raw_proto/io_result.h"
#include "raw_proto/messages.h"

namespace vornel::raw_proto {

// The engine's end of the decoder's standard input: a stream socket, so that
// writing to a decoder that has exited fails with EPIPE instead of raising
// SIGPIPE in the host process. A peer that accepts no byte for the
// inactivity limit counts as a failure.
class FrameWriter {
 public:
  FrameWriter(int socket_fd, std::chrono::milliseconds inactivity_limit);
  std::optional<IoError> write_all(std::span<const std::uint8_t> bytes);
  void set_inactivity_limit(std::chrono::milliseconds limit) { limit_ = limit; }

 private:
  int fd_;
  std::chrono::milliseconds limit_;
};

// The decoder's standard output behind an 8192-byte buffer. A peer that sends
// no byte for the inactivity limit counts as a failure;
// std::chrono::milliseconds::max() waits without limit.
class FrameReader {
 public:
  FrameReader(int fd, std::chrono::milliseconds inactivity_limit);
  std::optional<IoError> read_exact(std::span<std::uint8_t> out);
  void set_inactivity_limit(std::chrono::milliseconds limit) { limit_ = limit; }

 private:
  // Reads whatever is available into `into` (at least one byte), waiting at
  // most the inactivity limit; answers the count.
  IoResult<std::size_t> read_some(std::span<std::uint8_t> into);

  int fd_;
  std::chrono::milliseconds limit_;
  std::array<std::uint8_t, 8192> buffer_{};
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
};

// The 4-byte little-endian length that opens every frame.
std::array<std::uint8_t, 4> encode_frame_length(std::uint32_t length);
std::uint32_t decode_frame_length(const std::array<std::uint8_t, 4> &prefix);

// Writes the request's frame and then the payload. Nothing is written unless
// the whole control message could be built.
std::optional<IoError> write_message(FrameWriter &writer, const Request &request,
                                     std::span<const std::uint8_t> payload);

// Reads one reply frame. A control message longer than
// kMaxControlMessageBytes is refused before it is read.
IoResult<Response> read_message(FrameReader &reader);

// Where a reply's payload goes piece by piece as it arrives, instead of into
// one buffer: a developed frame is used as it comes in, and never held whole.
class PayloadSink {
 public:
  virtual ~PayloadSink() = default;
  // Called before the first byte of a payload of `len` bytes: the buffer the
  // pieces are read into, one at a time (the last piece may be shorter).
  virtual std::span<std::uint8_t> start(const Response &reply, std::uint64_t len) = 0;
  // The next piece, a prefix of the buffer.
  virtual void take(std::span<const std::uint8_t> piece) = 0;
};

// Reads exactly `len` payload bytes into the sink; an empty payload never
// reaches it.
std::optional<IoError> read_payload_into(FrameReader &reader, const Response &reply, std::uint64_t len,
                                         PayloadSink &sink);

// Storage for a payload of `len` bytes, its pages touched beforehand.
ImageBytes payload_storage(std::uint64_t len);

// Reads exactly `len` payload bytes into image storage (a developed frame
// runs to hundreds of megabytes).
IoResult<ImageBytes> read_payload(FrameReader &reader, std::uint64_t len);

}  // namespace vornel::raw_proto
