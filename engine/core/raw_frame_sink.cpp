/*
 * Turns the decoder's 16-bit RGB rows into float scene values, a piece at a time. start() checks
 * the reply, sizes the piece buffer and builds the conversion; each take() then converts its rows
 * into memory the subclass names and moves the row counter on. A refused frame leaves the
 * conversion empty, which is how take() knows to drop its bytes. start() has to run before the
 * first take() of every frame, a retried one included.
 */
#include "core/raw_frame_sink.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

namespace vornel::raw {
namespace {

using Rows = tbb::blocked_range<std::uint32_t>;

// The bytes of frame rows the decoder's stream is read in at a time.
constexpr std::size_t kPieceBytes = std::size_t{4} << 20;

// Three 16-bit samples make 6 bytes a pixel, so 4000 × 3000 gives 72,000,000. A product past 64
// bits becomes the largest value instead of wrapping to a small, plausible size.
std::uint64_t expected_frame_bytes(std::uint32_t width, std::uint32_t height) {
  std::uint64_t bytes = 0;
  if (__builtin_mul_overflow(std::uint64_t{width} * height, std::uint64_t{6}, &bytes)) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return bytes;
}

// Each channel's clip level in scene values: the decoder's white balance
// lifts the channels by different amounts, so each clips at its own level.
std::array<float, 3> shading_cap(const std::array<float, 3> &wb_scale, float gain) {
  const bool usable =
      std::all_of(wb_scale.begin(), wb_scale.end(), [](float w) { return std::isfinite(w) && w > 0.0F; });
  if (!usable) return {gain, gain, gain};
  const float largest = std::max({wb_scale[0], wb_scale[1], wb_scale[2]});
  // With scales 2, 1, 1.5 and gain 1 the caps are 1, 0.5 and 0.75.
  return {wb_scale[0] / largest * gain, wb_scale[1] / largest * gain, wb_scale[2] / largest * gain};
}

}  // namespace

// A full-scale sample of 65535 maps to `gain`. Without a colour matrix m_ is only a filler that
// convert() does not apply.
SampleConversion::SampleConversion(std::uint32_t width, float gain, const std::array<float, 3> &wb_scale,
                                   const DevelopSettings &settings)
    : width_(width),
      scale_(gain / 65535.0F),
      cap_(shading_cap(wb_scale, gain)),
      has_matrix_(settings.colour_matrix.has_value()),
      m_(settings.colour_matrix.value_or(Matrix3{})) {
  if (settings.shading) shader_.emplace(*settings.shading, width);
}

void SampleConversion::convert(const std::uint8_t *samples, std::uint32_t first, std::uint32_t count,
                               float *out) const {
  // Each row is scaled, then shaded, then converted while it is in cache.
  const std::size_t row_values = std::size_t{width_} * 3;
  // Tasks write disjoint rows, so they need no lock. `first` matters only to the shading, which
  // depends on the row's place in the frame.
  tbb::parallel_for(Rows(0, count), [&](const Rows &rows) {
    for (std::uint32_t i = rows.begin(); i != rows.end(); ++i) {
      float *row = out + i * row_values;
      const std::uint8_t *s = samples + i * row_values * 2;
      for (std::size_t v = 0; v < row_values; ++v) row[v] = static_cast<float>(s[2 * v] | s[2 * v + 1] << 8) * scale_;
      if (shader_) shader_->shade_row(first + i, std::span<float>(row, row_values), cap_);
      if (has_matrix_) to_working(row);
    }
  });
}

void SampleConversion::to_working(float *row) const {
  for (std::uint32_t x = 0; x < width_; ++x) {
    float *v = row + std::size_t{x} * 3;
    // All three inputs are copied first because each output needs them and the row is overwritten
    // in place.
    const float r = v[0];
    const float g = v[1];
    const float b = v[2];
    v[0] = m_[0][0] * r + m_[0][1] * g + m_[0][2] * b;
    v[1] = m_[1][0] * r + m_[1][1] * g + m_[1][2] * b;
    v[2] = m_[2][0] * r + m_[2][1] * g + m_[2][2] * b;
  }
}

std::optional<RawLoadError> frame_fault(std::uint32_t width, std::uint32_t height, std::uint64_t bytes) {
  if (width == 0 || height == 0 || bytes == 0) return RawLoadError{RawLoadError::Kind::NoPixels, {}};
  const std::uint64_t expected = expected_frame_bytes(width, height);
  if (bytes == expected) return std::nullopt;
  return RawLoadError{RawLoadError::Kind::DevelopFailed,
                      "the RAW decoder returned " + std::to_string(bytes) + " bytes for a " + std::to_string(width) +
                          "x" + std::to_string(height) + " frame, expected " + std::to_string(expected)};
}

std::span<std::uint8_t> ConvertingSink::start(const raw_proto::Response &reply, std::uint64_t len) {
  conversion_.reset();
  next_row_ = 0;
  const auto *developed = std::get_if<raw_proto::response::Developed>(&reply);
  if (!developed || frame_fault(developed->width, developed->height, len)) {
    piece_.resize(kPieceBytes);
    return piece_;
  }
  row_bytes_ = std::size_t{developed->width} * 6;
  // A 6000-pixel row takes 36,000 bytes, so a 4 MiB piece holds 116 rows. The lower bound of one
  // keeps a row larger than the piece size workable.
  rows_per_piece_ = static_cast<std::uint32_t>(std::clamp<std::size_t>(kPieceBytes / row_bytes_, 1, developed->height));
  conversion_.emplace(developed->width, developed->gain, developed->wb_scale, settings_);
  piece_.resize(rows_per_piece_ * row_bytes_);
  // Called once rows_per_piece() is valid, so the subclass can size its buffers from it.
  begin(developed->width, developed->height);
  return piece_;
}

void ConvertingSink::take(std::span<const std::uint8_t> piece) {
  if (!conversion_) return;
  // The division rounds down, so a piece must hold whole rows.
  const auto rows = static_cast<std::uint32_t>(piece.size() / row_bytes_);
  conversion_->convert(piece.data(), next_row_, rows, destination(next_row_, rows));
  converted(next_row_, rows);
  next_row_ += rows;
}

}  // namespace vornel::raw
