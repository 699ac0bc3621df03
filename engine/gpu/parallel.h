#pragma once

#include <cstdint>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>

namespace vornel::gpu {

// Runs a pass kernel over bands of rows [begin, end) on the thread pool, each
// band at most `rows_per_band` rows (the last may be shorter). Workers walk
// contiguous memory; kernels that prepare per-band state amortise it over
// the band's rows.
template <class RowBandKernel>
void for_each_row_band(std::uint32_t height, std::uint32_t rows_per_band, RowBandKernel &&kernel) {
  tbb::parallel_for(
      tbb::blocked_range<std::uint32_t>(0, height, rows_per_band),
      [&](const tbb::blocked_range<std::uint32_t> &band) { kernel(band.begin(), band.end()); },
      tbb::simple_partitioner());
}

// The same with bands of a few rows, for kernels without per-band state.
template <class RowBandKernel>
void for_each_row_band(std::uint32_t height, RowBandKernel &&kernel) {
  constexpr std::uint32_t kRowsPerBand = 8;
  for_each_row_band(height, kRowsPerBand, kernel);
}

}  // namespace vornel::gpu
