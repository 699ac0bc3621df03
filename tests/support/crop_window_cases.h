#pragma once

// The whole pixels straight crops cut from photos, as one table that the
// engine's crop and the application's crop record are both held to: the
// picture the engine cuts and the pixels the application places its tools
// on are the same. Fractions are written as the application stores them
// (double precision); the engine reads them in single precision.

#include <cstdint>

namespace vornel::test {

struct CropWindowCase {
  const char *name;
  std::uint32_t photoWidth, photoHeight;
  int quarters;  // clockwise quarter turns before the cut
  double x, y, w, h;
  // The cut, in pixels of the turned photo.
  std::uint32_t left, top, width, height;
};

inline constexpr CropWindowCase cropWindowCases[] = {
    {"edges on pixel edges", 400, 300, 0, 0.25, 0.25, 0.5, 0.5, 100, 75, 200, 150},
    // 100.4 and 300.6 across, 74.6 and 225.3 down, as a dragged corner leaves them.
    {"edges between pixels", 400, 300, 0, 0.251, 0.2487, 0.5005, 0.5023, 100, 75, 200, 151},
    // 26.5, 52.5, 31.5 and 79.5 in double precision, each a little below
    // the half in single precision: the engine's rounding, not the nearest
    // pixel of the stored double.
    {"halves in double precision", 100, 150, 0, 0.265, 0.21, 0.525, 0.53, 26, 31, 52, 79},
    {"halves in double precision, turned", 150, 100, 1, 0.265, 0.21, 0.525, 0.53, 26, 31, 52, 79},
    // 299.52 + 100.52 across would end past the photo: the window stays inside.
    {"rounded past the trailing edges", 400, 300, 0, 0.7488, 0.6652, 0.2513, 0.3348, 299, 200, 101, 100},
    {"half a turn", 301, 201, 2, 0.1017, 0.4028, 0.6012, 0.4963, 31, 81, 181, 100},
};

}  // namespace vornel::test
