#pragma once

// How the decoder's frames become scene values: the sample conversion, and
// the sinks that convert a frame piece by piece as it arrives, so that its
// samples are never held whole.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "core/raw_develop.h"
#include "core/raw_photo.h"
#include "core/shading.h"
#include "gpu/image_allocator.h"
#include "raw_proto/framing.h"

namespace vornel::raw {

// How a frame's samples become scene values: scaled, shaded and
// colour-converted.
class SampleConversion {
 public:
  SampleConversion(std::uint32_t width, float gain, const std::array<float, 3> &wb_scale,
                   const DevelopSettings &settings);

  // Rows [first, first + count) of the frame, rows in parallel: `samples`
  // (little-endian RGB16) and `out` (RGB floats) hold them from their starts.
  void convert(const std::uint8_t *samples, std::uint32_t first, std::uint32_t count, float *out) const;

 private:
  void to_working(float *row) const;

  std::uint32_t width_;
  float scale_;
  std::array<float, 3> cap_;
  std::optional<shading::RowShader> shader_;
  bool has_matrix_;
  Matrix3 m_;
};

// Why a frame of width × height whose payload holds `bytes` cannot be
// developed; nothing when the payload holds exactly its pixels.
std::optional<RawLoadError> frame_fault(std::uint32_t width, std::uint32_t height, std::uint64_t bytes);

// Converts a developed frame a piece of rows at a time as it is read from
// the decoder, into rows its subclass places. A frame that cannot be
// developed (see frame_fault) is read and dropped, so the stream stays in
// step; the caller refuses it from the reply.
class ConvertingSink : public raw_proto::PayloadSink {
 public:
  explicit ConvertingSink(const DevelopSettings &settings) : settings_(settings) {}

  std::span<std::uint8_t> start(const raw_proto::Response &reply, std::uint64_t len) final;
  void take(std::span<const std::uint8_t> piece) final;

 protected:
  // The most rows a piece holds.
  std::uint32_t rows_per_piece() const { return rows_per_piece_; }

 private:
  // A frame of width × height is coming (again, when a develop is retried).
  virtual void begin(std::uint32_t width, std::uint32_t height) = 0;
  // Where rows [first, first + count) are converted to: count × width RGB floats.
  virtual float *destination(std::uint32_t first, std::uint32_t count) = 0;
  // Rows [first, first + count) are converted.
  virtual void converted(std::uint32_t, std::uint32_t) {}

  const DevelopSettings &settings_;
  std::optional<SampleConversion> conversion_;
  std::size_t row_bytes_ = 0;
  std::uint32_t rows_per_piece_ = 0;
  std::uint32_t next_row_ = 0;
  ImageBytes piece_;
};

}  // namespace vornel::raw
