#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace vornel::lens {

// One plane of a DNG WarpRectilinear: radial kr0..kr3 and tangential kt0, kt1.
struct WarpPlane {
  std::array<double, 4> radial{1.0, 0.0, 0.0, 0.0};
  std::array<double, 2> tangential{0.0, 0.0};

  // True when the plane maps every point onto itself.
  bool is_identity() const;
};

// A DNG WarpRectilinear opcode: one to four planes and the optical centre as
// fractions of the image width and height.
struct WarpRectilinear {
  std::vector<WarpPlane> planes;
  double cx = 0.5;
  double cy = 0.5;
};

// The first usable WarpRectilinear of an OpcodeList3, or none.
std::optional<WarpRectilinear> parse_warp_rectilinear(std::span<const std::uint8_t> opcode_list3);

// Radius 1 is the distance from the centre to the farthest image corner (DNG warps).
struct Corners {};
// Radius 1 is half the image diagonal divided by √(ratio² + 1) (lens profiles, manual slider).
struct Aspect {
  double ratio = 1.5;
};
using Normalisation = std::variant<Corners, Aspect>;

// One warp plane for all three channels.
struct DngPlane {
  WarpPlane plane;
};
// Planes 0, 1, 2 for red, green, blue: corrects lateral chromatic aberration too.
struct DngPlanes {
  std::array<WarpPlane, 3> planes;
};
// Normalised PT lens terms.
struct PtLens {
  double k1 = 0.0, k2 = 0.0, k3 = 0.0;
};
struct Poly3 {
  double k1 = 0.0;
};
struct Poly5 {
  double k1 = 0.0, k2 = 0.0;
};
using DistortionModel = std::variant<DngPlane, DngPlanes, PtLens, Poly3, Poly5>;

// One geometric correction of a developed scene.
struct RadialCorrection {
  Normalisation norm = Corners{};
  DistortionModel model = Poly3{};
  double cx = 0.5;  // optical centre, fraction of the width
  double cy = 0.5;  // fraction of the height
  bool auto_scale = true;

  // True when the correction changes nothing.
  bool is_identity() const;
};

}  // namespace vornel::lens
