#pragma once

#include <optional>

#include "developed_frame.h"

class LibRaw;

namespace vornel::rawd {

// The frame of an unpacked file from a plain Bayer sensor, demosaiced by our
// own parallel demosaic with black subtraction and white balance fused in;
// the same frame LibRaw's processing answers (samples, gain and wb_scale),
// up to the demosaic. None when the file needs LibRaw's own processing:
// X-Trans and other non-Bayer sensors, floating-point or already
// interpolated data, rotated Fuji layouts, non-square pixels, black-level
// patterns larger than the colour tile, or an as-shot balance LibRaw works
// out itself.
// The rows are demosaiced as they are asked for.
std::optional<FrameRows> bayer_rows(const LibRaw &raw, const RequestedBalance &wb);
std::optional<DevelopedFrame> develop_bayer(const LibRaw &raw, const RequestedBalance &wb);

}  // namespace vornel::rawd
