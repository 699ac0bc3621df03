#include "core/export_resize.h"

#include <tbb/blocked_range.h>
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

float lanczos3(float x) {
  return std::abs(x) < kLanczosWindow ? sinc(x) * sinc(x / kLanczosWindow) : 0.0f;
}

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
    const auto right = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::ceil(centre + support)),
                                                left + 1, input_size);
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

RgbF32Image resample_vertically(const RgbF32Image& input, std::uint32_t new_height) {
  const FilterBank bank = make_filter_bank(input.height, new_height);
  RgbF32Image output = RgbF32Image::blank(input.width, new_height);
  const std::size_t row_floats = std::size_t{input.width} * 3;
  tbb::parallel_for(tbb::blocked_range<std::uint32_t>(0, new_height),
                    [&](const tbb::blocked_range<std::uint32_t>& rows) {
                      for (std::uint32_t y = rows.begin(); y < rows.end(); ++y) {
                        float* out = output.row(y);
                        const float* weights = bank.weights.data() + bank.offset[y];
                        for (std::uint32_t k = 0; k < bank.count[y]; ++k) {
                          const float* in = input.row(bank.first[y] + k);
                          const float weight = weights[k];
                          for (std::size_t x = 0; x < row_floats; ++x) out[x] += weight * in[x];
                        }
                      }
                    });
  return output;
}

RgbF32Image resample_horizontally_clamped(const RgbF32Image& input, std::uint32_t new_width) {
  const FilterBank bank = make_filter_bank(input.width, new_width);
  RgbF32Image output = RgbF32Image::blank(new_width, input.height);
  tbb::parallel_for(tbb::blocked_range<std::uint32_t>(0, input.height),
                    [&](const tbb::blocked_range<std::uint32_t>& rows) {
                      for (std::uint32_t y = rows.begin(); y < rows.end(); ++y) {
                        const float* in = input.row(y);
                        float* out = output.row(y);
                        for (std::uint32_t x = 0; x < new_width; ++x) {
                          const float* weights = bank.weights.data() + bank.offset[x];
                          const float* taps = in + std::size_t{bank.first[x]} * 3;
                          float r = 0, g = 0, b = 0;
                          for (std::uint32_t k = 0; k < bank.count[x]; ++k) {
                            r += weights[k] * taps[3 * k];
                            g += weights[k] * taps[3 * k + 1];
                            b += weights[k] * taps[3 * k + 2];
                          }
                          out[3 * x] = std::clamp(r, 0.0f, 1.0f);
                          out[3 * x + 1] = std::clamp(g, 0.0f, 1.0f);
                          out[3 * x + 2] = std::clamp(b, 0.0f, 1.0f);
                        }
                      }
                    });
  return output;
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

RgbF32Image resize_to_long_edge(const RgbF32Image& image, std::uint32_t long_edge) {
  const ImageSize size = long_edge_size(image.width, image.height, long_edge);
  if (size.width == image.width && size.height == image.height) return image;
  return resample_horizontally_clamped(resample_vertically(image, size.height), size.width);
}

}  // namespace vornel
