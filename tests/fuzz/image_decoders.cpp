// Every image decoder the engine opens files with, and the EXIF walker. The
// first byte picks the decoder, as a file's extension would.

#include <cstdint>
#include <span>

#include "core/image_decode.h"
#include "core/image_exif.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  static constexpr const char *kExtensions[] = {"jpg", "png", "tif", "webp"};
  switch (data[0] % 6) {
    case 4: (void)vornel::exif_orientation(bytes); break;
    case 5: (void)vornel::exif_payload_orientation(bytes); break;
    default: (void)vornel::decode_ldr_image(bytes, kExtensions[data[0] % 6]); break;
  }
  return 0;
}
