#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "core/edit_curves.h"
#include "core/edit_state.h"
#include "core/finish_kernel.h"
#include "gpu/device.h"

namespace vornel::finish {

// The finish pass's uniform block, 1056 bytes.
struct FinishUniforms {
  std::array<float, 4> header{};                              // curve installed, LUT installed, LUT size N, LUT amount
  std::array<float, 4> spot_meta{};                           // spot count, image width, image height, 0
  std::array<std::array<float, 4>, kMaxSpots> spots_geom{};   // destination x, y, source x, y (0..1)
  std::array<std::array<float, 4>, kMaxSpots> spots_shape{};  // radius (of the short edge), feather, 0, 0
};
static_assert(sizeof(FinishUniforms) == 1056);
static_assert(offsetof(FinishUniforms, spots_geom) == 32);
static_assert(offsetof(FinishUniforms, spots_shape) == 544);

// The edit state that is not a grade slider: spot heals (read from the
// unhealed input), then the point-curve table, then the creative LUT mixed in
// by its amount. One pass from the graded image into "vornel-finish-target".
class EditFinish {
 public:
  explicit EditFinish(gpu::Device &device);

  void set_curve_lut(gpu::Device &device, gpu::Queue &queue, const std::optional<edit::CurveTable> &table);
  // Installs the atlas only for 2 <= N <= 64, N³·4 bytes and an amount that,
  // clamped to 0..1, is above 0; otherwise behaves as if no LUT were given.
  void set_creative_lut(gpu::Device &device, gpu::Queue &queue, const std::optional<edit::CreativeLut> &lut);
  // Stages up to 32 spots: positions clamped to 0..1 (0 when not finite),
  // self-copies dropped, radius clamped to 0.005..0.3 (0.03 when not
  // finite), feather to 0..1 (0.5 when not finite).
  void stage_spots(std::span<const edit::SpotHeal> spots);

  std::size_t spot_count() const { return spot_count_; }
  bool active() const { return curve_installed_ || lut_installed_ || spot_count_ > 0; }

  // Writes the uniforms and binds `input` to a target of this size. Targets
  // of the last two sizes are kept, so repeated installs of one photo, at
  // full size and reduced, allocate nothing.
  void install(gpu::Device &device, gpu::Queue &queue, std::uint32_t width, std::uint32_t height,
               gpu::TextureRef input);
  // Drops the targets and the bound input; the next install makes them again.
  void release_targets();
  // Records "vornel-finish-pass" when a target exists.
  void encode(gpu::CommandEncoder &encoder) const;

  const gpu::TextureRef &target() const { return target_; }

 private:
  gpu::BufferRef uniforms_;
  gpu::TextureRef placeholder_;
  gpu::TextureRef curve_;
  gpu::TextureRef lut_;
  std::array<std::array<float, 4>, kMaxSpots> spots_geom_{};
  std::array<std::array<float, 4>, kMaxSpots> spots_shape_{};
  std::size_t spot_count_ = 0;
  float lut_size_ = 2;
  float lut_amount_ = 0;
  bool curve_installed_ = false;
  bool lut_installed_ = false;
  gpu::TextureRef target_;
  gpu::TextureRef other_size_target_;
  // What the last install bound: tables set later are bound by the next one.
  gpu::TextureRef input_;
  gpu::TextureRef bound_curve_;
  gpu::TextureRef bound_lut_;
};

// A new 1 x 1 placeholder table (all zero), bound where a table is absent.
gpu::TextureRef dummy_texture(gpu::Device &device);

}  // namespace vornel::finish
