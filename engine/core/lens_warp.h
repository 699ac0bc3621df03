#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/lens.h"
#include "core/scene_image.h"

namespace vornel::lens {

// A correction prepared for one image size and fill scale: maps destination
// points to source points, per channel.
class Eval {
 public:
  Eval(const RadialCorrection &correction, std::uint32_t width, std::uint32_t height, double scale);

  // The source point of destination point (px, py) for channel 0, 1 or 2.
  std::array<double, 2> src_pixel_ch(double px, double py, int channel) const;

  bool per_channel() const { return kind_ == Kind::DngPlanes; }
  double radius() const { return radius_; }

 private:
  enum class Kind { Dng, DngPlanes, PtLens, Poly3, Poly5 };
  Kind kind_ = Kind::Poly3;
  std::array<double, 3> k_{};
  std::array<WarpPlane, 3> planes_{};
  double cx_ = 0.0;
  double cy_ = 0.0;
  double radius_ = 1.0;
  double scaled_radius_ = 1.0;  // scale × radius: the divisor of a point's offset
};

// The fill scale s ≥ 1 for which the chain leaves no empty border, 1 when
// the chain needs none or when no scale up to 1.25⁶ is enough.
double solve_composed_scale(std::span<const RadialCorrection> chain, std::uint32_t width, std::uint32_t height);

// The scene resampled through the chain, at the fill scale of its first
// correction. Identity corrections are dropped; with none left the answer is
// a copy.
raw::SceneImage warp_scene_composed(const raw::SceneImage &scene, std::span<const RadialCorrection> chain);

}  // namespace vornel::lens
