#pragma once

#include "developed_frame.h"

class LibRaw;

namespace vornel::rawd {

// The frame through LibRaw's own processing (its AHD demosaic for Bayer
// sensors, its X-Trans and non-Bayer paths otherwise), on an unpacked file.
Outcome<DevelopedFrame> develop_with_libraw(LibRaw &raw, const RequestedBalance &wb);

}  // namespace vornel::rawd
