#pragma once

#include <cstdint>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

namespace vornel::gpu {

// Runs a pass kernel over bands of rows [begin, end) on the thread pool. A band
// is a few rows so that every worker walks contiguous memory.
template <class RowBandKernel>
void for_each_row_band(std::uint32_t height, RowBandKernel&& kernel) {
  tbb::parallel_for(tbb::blocked_range<std::uint32_t>(0, height, 4),
                    [&](const tbb::blocked_range<std::uint32_t>& band) { kernel(band.begin(), band.end()); });
}

}  // namespace vornel::gpu
