// The RAW decoder protocol read in both directions: the engine reading the
// decoder's frames (lengths, control message, payload ceilings) and the
// decoder reading the engine's requests. The first byte picks the side.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>

#include "raw_proto/framing.h"
#include "raw_proto/limits.h"
#include "wire.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  // Whole inputs fit the pipe, so writing never waits for the reader.
  if (size == 0 || size > 60000) return 0;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return 0;
  const bool engine_side = data[0] % 2 == 0;
  const ssize_t wrote = ::write(ends[1], data + 1, size - 1);
  ::close(ends[1]);
  if (wrote == static_cast<ssize_t>(size - 1)) {
    vornel::raw_proto::FrameReader reader(ends[0], std::chrono::milliseconds(1000));
    for (int frame = 0; frame < 8; ++frame) {
      if (engine_side) {
        auto reply = vornel::raw_proto::read_message(reader);
        if (!reply.has_value() || vornel::raw_proto::payload_ceiling_error(reply.value())) break;
        auto payload = vornel::raw_proto::read_payload(reader, vornel::raw_proto::payload_length(reply.value()));
        if (!payload.has_value()) break;
      } else {
        auto request = vornel::rawd::read_request(reader);
        if (!request.has_value() || !request.value()) break;
      }
    }
  }
  ::close(ends[0]);
  return 0;
}
