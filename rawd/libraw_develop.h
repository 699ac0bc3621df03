#pragma once

#include "developed_frame.h"

class LibRaw;

namespace vornel::rawd {

// The frame through LibRaw's own processing (its AHD demosaic for Bayer
// sensors, its X-Trans and non-Bayer paths otherwise), on an unpacked file.
// The rows are copied out of LibRaw's image as they are asked for; the image
// goes once the last rows are out.
Outcome<FrameRows> libraw_rows(LibRaw &raw, const RequestedBalance &wb);
Outcome<DevelopedFrame> develop_with_libraw(LibRaw &raw, const RequestedBalance &wb);

}  // namespace vornel::rawd
