/*
 * Gathers a banded frame into one buffer by asking for its rows as a single band.
 */
#include "developed_frame.h"

namespace vornel::rawd {

DevelopedFrame whole_frame(const FrameRows &frame) {
  DevelopedFrame whole{frame.width, frame.height, frame.gain, frame.wb_scale, {}};
  // Widened first so the product is not computed in 32 bits.
  whole.pixels.resize(std::size_t{frame.width} * frame.height * 6);
  frame.rows(0, frame.height, whole.pixels);
  return whole;
}

}  // namespace vornel::rawd
