#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

namespace vornel {

// The size a reduced working copy gets when its longer side exceeds
// `long_edge`: scale = long_edge ÷ longer side in single precision, each side
// rounded half away from zero and at least 1. The same size otherwise.
struct ReducedSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
ReducedSize reduced_size(std::uint32_t width, std::uint32_t height, std::uint32_t long_edge);

// Resamples interleaved pixels with a separable triangle (linear) filter
// whose support widens with the reduction, vertical pass first. 8-bit
// samples are rounded and clamped; float samples are left unclamped.
std::vector<std::uint8_t> triangle_resize(std::span<const std::uint8_t> pixels, std::uint32_t channels,
                                          std::uint32_t width, std::uint32_t height, std::uint32_t new_width,
                                          std::uint32_t new_height);
// The same written into `result`, which holds new_width × new_height pixels;
// every sample of it is written.
void triangle_resize_into(std::span<const std::uint8_t> pixels, std::uint32_t channels, std::uint32_t width,
                          std::uint32_t height, std::uint32_t new_width, std::uint32_t new_height,
                          std::span<std::uint8_t> result);
void triangle_resize_into(std::span<const float> pixels, std::uint32_t channels, std::uint32_t width,
                          std::uint32_t height, std::uint32_t new_width, std::uint32_t new_height,
                          std::span<float> result);

struct TriangleTaps;

// The float resize fed its input rows top to bottom, in pieces, for a
// picture that is never whole: the same samples triangle_resize_into makes,
// each output row written once its last input row has come.
class TriangleReducer {
 public:
  // `result` holds new_width × new_height pixels and outlives the reducer.
  TriangleReducer(std::uint32_t channels, std::uint32_t width, std::uint32_t height, std::uint32_t new_width,
                  std::uint32_t new_height, std::span<float> result);
  ~TriangleReducer();
  // The next whole input rows (width × channels floats each).
  void add_rows(std::span<const float> rows);

 private:
  std::uint32_t channels_;
  std::size_t in_stride_;
  std::size_t out_stride_;
  std::vector<TriangleTaps> rows_;
  std::vector<TriangleTaps> columns_;
  std::span<float> result_;
  std::uint32_t next_in_ = 0;               // the next input row to come
  std::uint32_t done_ = 0;                  // output rows below this are written
  std::uint32_t opened_ = 0;                // output rows below this have a middle row
  std::deque<std::vector<float>> middles_;  // of output rows [done_, opened_)
};

}  // namespace vornel
