/*
 * Resizes interleaved images with a triangle filter. The weights of every output row and column
 * are worked out once; each output row is then gathered from its input rows into a row of floats
 * at the old width, which is reduced horizontally into the result. The whole-image functions do
 * this in bands of rows, while TriangleReducer takes the input in pieces and holds the unfinished
 * float rows between calls. Both go through the same weights, accumulate and reduce_row, which
 * keeps their samples alike.
 */
#include "core/triangle_resize.h"

#include <algorithm>
#include <array>
#include <type_traits>
#include <cmath>

#include <tbb/parallel_for.h>

#include "gpu/parallel.h"

namespace vornel {

ReducedSize reduced_size(std::uint32_t width, std::uint32_t height, std::uint32_t long_edge) {
  const std::uint32_t longer = std::max(width, height);
  // An image is never enlarged here. Otherwise 6000 × 4000 with a long edge of 1500 gives a scale
  // of 0.25 and 1500 × 1000.
  if (longer <= long_edge) return {width, height};
  const float scale = static_cast<float>(long_edge) / static_cast<float>(longer);
  auto side = [scale](std::uint32_t length) {
    return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(static_cast<float>(length) * scale)));
  };
  return {side(width), side(height)};
}

// The taps of one output position: the first input index and its weights,
// normalised to sum 1.
struct TriangleTaps {
  std::uint32_t first = 0;
  std::vector<float> weights;
};

namespace {

using Taps = TriangleTaps;

std::vector<Taps> taps_for(std::uint32_t in_length, std::uint32_t out_length) {
  const float ratio = static_cast<float>(in_length) / static_cast<float>(out_length);
  // When enlarging, the ratio is below 1 but the triangle keeps its width of one input step, since
  // a narrower one could fall between samples.
  const float stretch = std::max(ratio, 1.0f);
  const float support = stretch;  // the triangle reaches one input step, widened when reducing
  std::vector<Taps> all(out_length);
  for (std::uint32_t out = 0; out < out_length; ++out) {
    // Positions are measured at pixel centres, hence the halves here and in the distance below;
    // without them the picture would shift.
    const float centre = (static_cast<float>(out) + 0.5f) * ratio;
    const auto left = static_cast<std::int64_t>(
        std::clamp<float>(std::floor(centre - support), 0.0f, static_cast<float>(in_length - 1)));
    auto right = static_cast<std::int64_t>(std::ceil(centre + support));
    // Keeps at least one tap for each output position and none past the last input.
    right = std::clamp<std::int64_t>(right, left + 1, in_length);
    Taps &taps = all[out];
    taps.first = static_cast<std::uint32_t>(left);
    float sum = 0;
    for (std::int64_t i = left; i < right; ++i) {
      const float distance = std::fabs((static_cast<float>(i) + 0.5f - centre) / stretch);
      const float weight = std::max(0.0f, 1.0f - distance);
      taps.weights.push_back(weight);
      sum += weight;
    }
    // At the borders part of the triangle falls outside the input, and without the division the
    // edges would come out darker. Equal weights stand in when the sum is 0, which avoids dividing
    // by zero.
    if (sum > 0)
      for (float &w : taps.weights) w /= sum;
    else
      taps.weights.assign(taps.weights.size(), 1.0f / static_cast<float>(taps.weights.size()));
  }
  return all;
}

// The unused second parameter only selects the overload by sample type, so the templates below can
// call to_sample for either.
float to_sample(float value, float) { return value; }
std::uint8_t to_sample(float value, std::uint8_t) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 255.0f)));
}

// One input row's share of an output row in the vertical pass.
template <class Sample>
void accumulate(float *middle, const Sample *in, float weight, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) middle[i] += weight * static_cast<float>(in[i]);
}

// The horizontal pass of one output row over its vertically filtered row,
// for `Channels` known at compile time (0: `channels`).
template <std::uint32_t Channels, class Sample>
void reduce_row_of(const float *middle, const std::vector<Taps> &columns, std::uint32_t channels, Sample *out) {
  // With the channel count known, the accumulator is a fixed array and the inner loops have
  // constant bounds. Other counts use a vector sized once per row.
  std::conditional_t<Channels != 0, std::array<float, Channels>, std::vector<float>> accumulator{};
  if constexpr (Channels != 0)
    channels = Channels;
  else
    accumulator.resize(channels);
  for (std::uint32_t x = 0; x < columns.size(); ++x) {
    std::fill_n(accumulator.begin(), channels, 0.0f);
    const Taps &taps = columns[x];
    for (std::size_t k = 0; k < taps.weights.size(); ++k) {
      const float *pixel = middle + std::size_t{taps.first + static_cast<std::uint32_t>(k)} * channels;
      for (std::uint32_t c = 0; c < channels; ++c) accumulator[c] += taps.weights[k] * pixel[c];
    }
    for (std::uint32_t c = 0; c < channels; ++c)
      out[std::size_t{x} * channels + c] = to_sample(accumulator[c], Sample{});
  }
}

template <class Sample>
void reduce_row(const float *middle, const std::vector<Taps> &columns, std::uint32_t channels, Sample *out) {
  // Three and four channels get their own instantiations; other counts take the general one.
  if (channels == 3) return reduce_row_of<3>(middle, columns, channels, out);
  if (channels == 4) return reduce_row_of<4>(middle, columns, channels, out);
  reduce_row_of<0>(middle, columns, channels, out);
}

template <class Sample>
void resize(std::span<const Sample> pixels, std::uint32_t channels, std::uint32_t width, std::uint32_t height,
            std::uint32_t new_width, std::uint32_t new_height, Sample *result) {
  const std::vector<Taps> rows = taps_for(height, new_height);
  const std::vector<Taps> columns = taps_for(width, new_width);
  const std::size_t in_stride = std::size_t{width} * channels;

  // Each output row is filtered vertically into one row of floats at the old
  // width, which the horizontal pass then reduces while it is still in the
  // cache: no image-sized intermediate is made.
  gpu::for_each_row_band(new_height, [&](std::uint32_t begin, std::uint32_t end) {
    // Each band has its own middle row, so bands share just the input and the taps, and write
    // separate rows of the result.
    std::vector<float> middle(in_stride);
    for (std::uint32_t y = begin; y < end; ++y) {
      // The row is reused for the next output row and accumulate only adds, so it must start from
      // zero.
      std::fill(middle.begin(), middle.end(), 0.0f);
      const Taps &vertical = rows[y];
      for (std::size_t k = 0; k < vertical.weights.size(); ++k)
        accumulate(middle.data(), pixels.data() + in_stride * (vertical.first + k), vertical.weights[k], in_stride);
      reduce_row(middle.data(), columns, channels, result + std::size_t{new_width} * channels * y);
    }
  });
}

}  // namespace

std::vector<std::uint8_t> triangle_resize(std::span<const std::uint8_t> pixels, std::uint32_t channels,
                                          std::uint32_t width, std::uint32_t height, std::uint32_t new_width,
                                          std::uint32_t new_height) {
  std::vector<std::uint8_t> result(std::size_t{new_width} * new_height * channels);
  triangle_resize_into(pixels, channels, width, height, new_width, new_height, result);
  return result;
}

void triangle_resize_into(std::span<const std::uint8_t> pixels, std::uint32_t channels, std::uint32_t width,
                          std::uint32_t height, std::uint32_t new_width, std::uint32_t new_height,
                          std::span<std::uint8_t> result) {
  resize(pixels, channels, width, height, new_width, new_height, result.data());
}

void triangle_resize_into(std::span<const float> pixels, std::uint32_t channels, std::uint32_t width,
                          std::uint32_t height, std::uint32_t new_width, std::uint32_t new_height,
                          std::span<float> result) {
  resize(pixels, channels, width, height, new_width, new_height, result.data());
}

TriangleReducer::TriangleReducer(std::uint32_t channels, std::uint32_t width, std::uint32_t height,
                                 std::uint32_t new_width, std::uint32_t new_height, std::span<float> result)
    : channels_(channels),
      in_stride_(std::size_t{width} * channels),
      out_stride_(std::size_t{new_width} * channels),
      rows_(taps_for(height, new_height)),
      columns_(taps_for(width, new_width)),
      result_(result) {}

// Defined here because the header only declares TriangleTaps, and destroying the vectors needs the
// complete type.
TriangleReducer::~TriangleReducer() = default;

// Opens the output rows that the new input reaches, adds the input to them, then writes and drops
// those now complete. Reducing 4 rows to 2, output 0 needs inputs 0 to 2 and output 1 needs 1 to
// 3. After inputs 0 and 1 both are open, input 2 completes output 0 and input 3 completes output
// 1.
void TriangleReducer::add_rows(std::span<const float> rows) {
  // Pieces must consist of whole rows, as the division ignores a remainder. Returning on 0 also
  // keeps the subtraction for last from going wrong.
  const auto count = static_cast<std::uint32_t>(rows.size() / in_stride_);
  if (count == 0) return;
  const std::uint32_t first = next_in_;
  const std::uint32_t last = first + count - 1;
  // Every output row that reads one of these rows gets its middle row now.
  while (opened_ < rows_.size() && rows_[opened_].first <= last) {
    middles_.emplace_back(in_stride_, 0.0f);
    ++opened_;
  }
  // The vertical pass, input rows in order for each output row as the whole
  // resize adds them; columns in parallel.
  constexpr std::size_t kColumnChunk = 4096;
  // Chunks divide the floats of a row, not its pixels, and each chunk touches only its own range
  // of the middle rows, so no locking is needed. A row of 18000 floats makes five chunks, the last
  // of 1616.
  tbb::parallel_for(std::size_t{0}, (in_stride_ + kColumnChunk - 1) / kColumnChunk, [&](std::size_t chunk) {
    const std::size_t from = chunk * kColumnChunk;
    const std::size_t length = std::min(kColumnChunk, in_stride_ - from);
    for (std::uint32_t r = first; r <= last; ++r) {
      const float *in = rows.data() + std::size_t{r - first} * in_stride_ + from;
      for (std::uint32_t y = done_; y < opened_; ++y) {
        const Taps &taps = rows_[y];
        // An open output row need not use each row of this piece; it may start later or have ended
        // earlier.
        if (r < taps.first || r >= taps.first + taps.weights.size()) continue;
        accumulate(middles_[y - done_].data() + from, in, taps.weights[r - taps.first], length);
      }
    }
  });
  // This has to move before the test below, which compares each row's end with the input received
  // so far.
  next_in_ = last + 1;
  // Output rows whose last input row has come are reduced horizontally.
  std::uint32_t finished = done_;
  while (finished < opened_ && rows_[finished].first + rows_[finished].weights.size() <= next_in_) ++finished;
  tbb::parallel_for(done_, finished, [&](std::uint32_t y) {
    reduce_row(middles_[y - done_].data(), columns_, channels_, result_.data() + out_stride_ * y);
  });
  // The front of the deque stands for output row done_, so the erase and the new done_ belong
  // together; changing one alone would pair later input with the wrong rows.
  middles_.erase(middles_.begin(), middles_.begin() + (finished - done_));
  done_ = finished;
}

}  // namespace vornel
