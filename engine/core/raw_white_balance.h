#pragma once

#include <array>
#include <optional>

namespace vornel::raw {

// Rows red, green, blue; used for both "cam_xyz" (XYZ → camera) and
// "rgb_cam" (camera → working RGB).
using Matrix3 = std::array<std::array<float, 3>, 3>;

// Camera channel multipliers red, green, blue and the fourth channel.
using Multipliers = std::array<float, 4>;

// A row-major 3 × 3 matrix; a working-RGB pixel p becomes M · p.
using WbMatrix = std::array<float, 9>;

inline constexpr float kMinKelvin = 2000.0F;
inline constexpr float kMaxKelvin = 50000.0F;
inline constexpr float kMinTint = -150.0F;
inline constexpr float kMaxTint = 150.0F;

// A white balance as colour temperature and tint (positive towards magenta).
struct RawWhiteBalance {
  float kelvin = 5500.0F;
  float tint = 0.0F;

  // Clamps into the valid ranges; a NaN stays NaN.
  static RawWhiteBalance clamped(float kelvin, float tint);

  bool operator==(const RawWhiteBalance &) const = default;
};

// The camera multipliers that neutralise a black body of `kelvin` shifted by
// `tint`, normalised to green; the fourth value is NaN. None when the camera
// does not respond positively to that light in every channel.
std::optional<Multipliers> coeffs_for_wb(float kelvin, float tint, const Matrix3 &cam_xyz);

// The kelvin/tint pair whose multipliers best match `multipliers`
// (5500 K, tint 0 when they are unusable).
RawWhiteBalance estimate_wb_from_coeffs(const Matrix3 &cam_xyz, const Multipliers &multipliers);

// The matrix that moves a scene developed at the decoder's balance
// (`scene_wb_scale` already in its pixels) to the balance kelvin/tint:
// undo the colour matrix, rescale the camera channels, apply it again.
// The identity whenever the photo cannot take the white balance this way.
WbMatrix raw_wb_transform(bool gpu_wb_ok, const std::array<float, 3> &scene_wb_scale, const Matrix3 &rgb_cam,
                          const Matrix3 &cam_xyz, float kelvin, float tint);

// Determinant of a 3 × 3 matrix, in 32-bit floats; shared by the GPU road's
// check at open and by the matrix itself.
float determinant(const Matrix3 &m);

inline constexpr float kMinDeterminant = 1e-9F;

}  // namespace vornel::raw
