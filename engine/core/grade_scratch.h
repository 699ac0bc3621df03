#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/source_row_cache.h"

namespace vornel::grade {

// One octave of one channel's grain noise along a row: the lattice hashes of
// the two lattice rows around it and their blend (see grade_noise-inl.h). A
// row of the same lattice columns as the last one reuses the hashes.
struct NoiseRowTable {
  float py = 0;
  float first = 0;
  std::int64_t entries = -1;
  float lattice_row = 0;
  // The SIMD width the tables were padded for; another width builds anew.
  std::size_t lanes = 0;
  std::int32_t last_index = 0;
  bool tabulated = false;
  bool windowed = false;
  // table[i]: lattice entry i blended toward the next lattice row;
  // steps[i]: table[i + 1] - table[i].
  std::vector<float> upper, lower, table, steps;
};

// What grading a band of rows works in besides its target: the grain's
// tables, per channel and octave, and the source rows the band reads. A
// worker takes one from the renderer's pool for a band, so a band starts
// without allocating (and faulting in) fresh tables, and two bands never
// share one.
struct GradeScratch {
  std::array<std::array<NoiseRowTable, 3>, 3> grain;
  SourceRowCache rows;
};

}  // namespace vornel::grade
