#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "base/expected.h"
#include <vector>

#include "gpu/image_allocator.h"
#include "raw_proto/messages.h"

class LibRaw;

namespace vornel::rawd {

// A result, or the message the decoder answers as its Error reply.
template <class T>
using Outcome = Expected<T, std::string>;

struct DevelopedFrame {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  float gain = 1;
  std::array<float, 3> wb_scale{1, 1, 1};
  ImageBytes pixels;  // RGB16 little-endian, rows from the top
};

// One RAW file the engine has opened: LibRaw keeps pointing into the file's
// bytes, so they live here as long as the handle does.
class OpenedRaw {
 public:
  static Outcome<std::unique_ptr<OpenedRaw>> open(ImageBytes file);
  ~OpenedRaw();

  const raw_proto::RawMeta &meta() const { return meta_; }

  // Demosaiced, linear camera RGB: no colour conversion, brightening or
  // rotation; black subtracted; at `wb` (red, green, blue, second green; a
  // second green of 0 means "as green") or at the as-shot balance. Samples
  // are scaled so that none clips: the channel with the largest multiplier
  // reaches 65535 at the sensor's white level.
  Outcome<DevelopedFrame> develop(const std::optional<std::array<float, 4>> &wb);

 private:
  OpenedRaw(ImageBytes file, std::unique_ptr<LibRaw> raw);

  ImageBytes file_;
  std::unique_ptr<LibRaw> raw_;
  raw_proto::RawMeta meta_;
};

// The preview image embedded in `file`: a JPEG as stored, a bitmap as PNG.
Outcome<ImageBytes> extract_preview(std::span<const std::uint8_t> file);

// LibRaw's flip code in the EXIF orientation numbering.
std::uint16_t exif_orientation_from_flip(int flip);

}  // namespace vornel::rawd
