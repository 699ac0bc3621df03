#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "developed_frame.h"
#include "raw_proto/messages.h"

class LibRaw;

namespace vornel::rawd {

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
  // reaches 65535 at the sensor's white level. A Bayer sensor is demosaiced
  // by our own parallel demosaic, any other by LibRaw. The rows are made as
  // they are asked for, while this file stays open and develops nothing else.
  Outcome<FrameRows> develop(const RequestedBalance &wb);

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
