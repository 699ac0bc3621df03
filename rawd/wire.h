#pragma once

// The decoder's side of the frames: requests come in on standard input,
// replies go out on standard output.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "developed_frame.h"
#include "raw_proto/framing.h"
#include "raw_proto/messages.h"

namespace vornel::rawd {

// One incoming request, or the reason it could not be understood. A request
// that does not parse carries no payload the decoder could skip.
using IncomingRequest = std::variant<raw_proto::Request, std::string>;

// Reads the next request frame; none when standard input ended cleanly
// between frames, an error when it broke inside one.
raw_proto::IoResult<std::optional<IncomingRequest>> read_request(raw_proto::FrameReader &in);

// Writes one reply frame followed by its payload.
bool write_reply(int fd, const raw_proto::Response &reply, std::span<const std::uint8_t> payload);

// The rows a developed frame is made and sent in at a time: enough for
// every worker of the demosaic to take a share of 32 rows.
std::uint32_t frame_band_rows();

// Writes the Developed reply and then the frame's rows as its payload, made
// band by band as they are sent.
bool write_frame(int fd, const raw_proto::Response &reply, const FrameRows &frame);

}  // namespace vornel::rawd
