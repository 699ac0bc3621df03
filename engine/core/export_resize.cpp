#include "core/export_resize.h"

#include "core/image_buffer.h"

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace vornel {
namespace {

constexpr float kLanczosWindow = 3.0f;

float sinc(float x) {
  if (x == 0.0f) return 1.0f;
  const float a = std::numbers::pi_v<float> * x;
  return std::sin(a) / a;
}

float lanczos3(float x) { return std::abs(x) < kLanczosWindow ? sinc(x) * sinc(x / kLanczosWindow) : 0.0f; }

// The normalised taps of every output sample of one pass, in one flat buffer
// so that the pass itself allocates nothing.
struct FilterBank {
  std::vector<std::uint32_t> first;  // first input sample of output i
  std::vector<std::uint32_t> count;  // number of taps of output i
  std::vector<std::size_t> offset;   // where output i's weights start
  std::vector<float> weights;
};

FilterBank make_filter_bank(std::uint32_t input_size, std::uint32_t output_size) {
  FilterBank bank;
  bank.first.resize(output_size);
  bank.count.resize(output_size);
  bank.offset.resize(output_size);
  const float ratio = static_cast<float>(input_size) / static_cast<float>(output_size);
  const float stretch = std::max(1.0f, ratio);
  const float support = kLanczosWindow * stretch;
  for (std::uint32_t i = 0; i < output_size; ++i) {
    const float centre = (static_cast<float>(i) + 0.5f) * ratio;
    const auto left = static_cast<std::int64_t>(
        std::clamp<float>(std::floor(centre - support), 0.0f, static_cast<float>(input_size - 1)));
    const auto right =
        std::clamp<std::int64_t>(static_cast<std::int64_t>(std::ceil(centre + support)), left + 1, input_size);
    bank.first[i] = static_cast<std::uint32_t>(left);
    bank.count[i] = static_cast<std::uint32_t>(right - left);
    bank.offset[i] = bank.weights.size();
    float sum = 0.0f;
    for (std::int64_t j = left; j < right; ++j) {
      const float weight = lanczos3((static_cast<float>(j) + 0.5f - centre) / stretch);
      bank.weights.push_back(weight);
      sum += weight;
    }
    if (sum != 0.0f)
      for (std::size_t k = bank.offset[i]; k < bank.weights.size(); ++k) bank.weights[k] /= sum;
  }
  return bank;
}

// Output row y of the vertical pass: the taps of `bank` read into `out` in tap order.
void filter_row_vertically(const ResizeRowReader &rows, const FilterBank &bank, std::uint32_t y, float *out) {
  const float *weights = bank.weights.data() + bank.offset[y];
  for (std::uint32_t k = 0; k < bank.count[y]; ++k) rows(bank.first[y] + k, weights[k], out, k == 0);
}

using Float4 = float __attribute__((vector_size(16)));

// Output x of a row whose input pixels are `Stride` floats apart (R, G, B
// first): the taps summed channel by channel in tap order.
template <std::size_t Stride>
[[gnu::always_inline]] inline void filter_pixel(const float *taps, const float *weights, std::uint32_t count,
                                                float *out) {
  if constexpr (Stride == 4) {
    // The same sums four channels at a time.
    Float4 sum{0, 0, 0, 0};
    for (std::uint32_t k = 0; k < count; ++k) {
      Float4 tap;
      __builtin_memcpy(&tap, taps + 4 * k, sizeof tap);
      sum += weights[k] * tap;
    }
    for (int c = 0; c < 3; ++c) out[c] = std::clamp(sum[c], 0.0f, 1.0f);
  } else {
    float r = 0, g = 0, b = 0;
    for (std::uint32_t k = 0; k < count; ++k) {
      r += weights[k] * taps[Stride * k];
      g += weights[k] * taps[Stride * k + 1];
      b += weights[k] * taps[Stride * k + 2];
    }
    out[0] = std::clamp(r, 0.0f, 1.0f);
    out[1] = std::clamp(g, 0.0f, 1.0f);
    out[2] = std::clamp(b, 0.0f, 1.0f);
  }
}

// One row of the horizontal pass, clamped to 0..1.
template <std::size_t Stride>
void filter_row_horizontally(const float *in, const FilterBank &bank, std::uint32_t new_width, float *out) {
  for (std::uint32_t x = 0; x < new_width; ++x) {
    filter_pixel<Stride>(in + std::size_t{bank.first[x]} * Stride, bank.weights.data() + bank.offset[x], bank.count[x],
                         out + 3 * x);
  }
}

std::uint32_t scaled_side(double scale, std::uint32_t side) {
  return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::round(scale * side)));
}

}  // namespace

ImageSize long_edge_size(std::uint32_t width, std::uint32_t height, std::uint32_t long_edge) {
  const std::uint32_t longer = std::max(width, height);
  if (width == 0 || height == 0 || long_edge == 0 || longer <= long_edge) return {width, height};
  const double scale = static_cast<double>(long_edge) / longer;
  return {scaled_side(scale, width), scaled_side(scale, height)};
}

RgbF32Image resize_to_long_edge(const RgbF32Image &image, std::uint32_t long_edge) {
  const ImageSize size = long_edge_size(image.width, image.height, long_edge);
  if (size.width == image.width && size.height == image.height) return image;
  RgbF32Image resized;
  resize_into(image, size, resized);
  return resized;
}

void weigh_row(const float *row, float weight, float *out, std::size_t floats, bool first) {
  if (first) {
    for (std::size_t x = 0; x < floats; ++x) out[x] = weight * row[x];
  } else {
    for (std::size_t x = 0; x < floats; ++x) out[x] += weight * row[x];
  }
}

void resize_into(const RgbF32Image &image, ImageSize size, RgbF32Image &out) {
  const std::size_t row_floats = std::size_t{image.width} * 3;
  const ResizeRowReader rows = [&](std::uint32_t y, float weight, float *row, bool first) {
    weigh_row(image.row(y), weight, row, row_floats, first);
  };
  resize_rows_into(rows, 3, image.width, image.height, size, out);
}

void resize_rows_into(const ResizeRowReader &rows, std::size_t channels, std::uint32_t width, std::uint32_t height,
                      ImageSize size, RgbF32Image &out) {
  const FilterBank vertical = make_filter_bank(height, size.height);
  const FilterBank horizontal = make_filter_bank(width, size.width);
  reshape(out, size.width, size.height);
  // Each output row goes through both passes while its vertically filtered
  // row is still in cache: the pass between is one row per worker, not an
  // image-sized buffer to allocate and fault in.
  tbb::enumerable_thread_specific<std::vector<float>> between;
  tbb::parallel_for(tbb::blocked_range<std::uint32_t>(0, size.height),
                    [&](const tbb::blocked_range<std::uint32_t> &band) {
                      std::vector<float> &row = between.local();
                      row.resize(channels * width);
                      for (std::uint32_t y = band.begin(); y < band.end(); ++y) {
                        filter_row_vertically(rows, vertical, y, row.data());
                        if (channels == 4) {
                          filter_row_horizontally<4>(row.data(), horizontal, size.width, out.row(y));
                        } else {
                          filter_row_horizontally<3>(row.data(), horizontal, size.width, out.row(y));
                        }
                      }
                    });
}

void reshape(RgbF32Image &image, std::uint32_t width, std::uint32_t height) {
  image.width = width;
  image.height = height;
  grow_for_images(image.rgb, std::size_t{width} * height * 3);
}

}  // namespace vornel
