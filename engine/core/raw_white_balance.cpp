/*
 * Converts between kelvin/tint and camera multipliers, and builds the matrix that rebalances a
 * developed scene. coeffs_for_wb() goes from temperature through chromaticity and XYZ to the
 * camera's response, whose reciprocals are the multipliers. estimate_wb_from_coeffs() inverts it
 * by search, and raw_wb_transform() applies its result in camera space.
 */
#include "core/raw_white_balance.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vornel::raw {
namespace {

constexpr float kTiny = 0.000001F;

bool usable(float v) { return std::isfinite(v) && v > kTiny; }

// Green when it is usable, else the smallest usable of red and blue (at most 1).
float normaliser(float r, float g, float b) {
  if (usable(g)) return g;
  // Starting at 1 limits the divisor: red 2 and blue 3 without usable green stay as they are,
  // while red 0.5 and blue 3 are divided by 0.5 and become 1 and 6.
  float n = 1.0F;
  if (usable(r)) n = std::min(n, r);
  if (usable(b)) n = std::min(n, b);
  return n;
}

// The divisor comes from normaliser(), which never returns kTiny or less, so it needs no zero
// check here.
float divide_finite(float v, float n) { return std::isfinite(v) ? v / n : v; }

// Black-body chromaticity by the cubic Planckian-locus fit of Kang et al. (2002).
std::array<float, 2> planckian_xy(float t) {
  const float t2 = t * t;
  const float t3 = t2 * t;
  float x;
  // The fit has separate pieces for x, split at 4000 K, and for y, split again at 2222 K; both
  // must use the same t. At 5000 K they give x about 0.345 and y about 0.352.
  if (t > 4000.0F) {
    x = -3.0258469e9F / t3 + 2.1070379e6F / t2 + 222.6347F / t + 0.240390F;
  } else {
    x = -0.2661239e9F / t3 - 0.2343589e6F / t2 + 877.6956F / t + 0.179910F;
  }
  const float x2 = x * x;
  const float x3 = x2 * x;
  float y;
  if (t > 4000.0F) {
    y = 3.0817580F * x3 - 5.8733867F * x2 + 3.75112997F * x - 0.37001483F;
  } else if (t > 2222.0F) {
    y = -0.9549476F * x3 - 1.37418593F * x2 + 2.09137015F * x - 0.16748867F;
  } else {
    y = -1.1063814F * x3 - 1.34811020F * x2 + 2.18555832F * x - 0.20219683F;
  }
  return {x, y};
}

float red_blue_log_ratio(float r, float b) { return std::log(r / std::max(b, kTiny)); }

// Cofactors over the determinant, with no check of det: the caller must have refused one near
// zero.
Matrix3 inverse(const Matrix3 &m, float det) {
  Matrix3 inv{};
  inv[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
  inv[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
  inv[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
  inv[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
  inv[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
  inv[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
  inv[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
  inv[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
  inv[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
  return inv;
}

constexpr WbMatrix kIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1};

}  // namespace

RawWhiteBalance RawWhiteBalance::clamped(float kelvin, float tint) {
  return {std::clamp(kelvin, kMinKelvin, kMaxKelvin), std::clamp(tint, kMinTint, kMaxTint)};
}

std::optional<Multipliers> coeffs_for_wb(float kelvin, float tint, const Matrix3 &cam_xyz) {
  const RawWhiteBalance wb = RawWhiteBalance::clamped(kelvin, tint);
  const auto [x, y] = planckian_xy(wb.kelvin);
  float big_x = 0.0F;
  float big_z = 0.0F;
  // Scales the light to Y = 1: x 0.345 and y 0.352 give X about 0.98 and Z about 0.86. The test
  // keeps the division away from zero.
  if (y > 0.0F) {
    big_x = x / y;
    big_z = (1.0F - x - y) / y;
  }
  std::array<float, 3> response{};
  for (int c = 0; c < 3; ++c) {
    response[c] = cam_xyz[c][0] * big_x + cam_xyz[c][1] + cam_xyz[c][2] * big_z;
    // Written as a negation so that a NaN response is refused along with zero, negative and
    // infinite ones; the reciprocals below depend on it.
    if (!(std::isfinite(response[c]) && response[c] > 0.0F)) return std::nullopt;
  }
  // Tint acts on green alone: 150 gives a factor of 0.65 and -150 gives 1.35. After normalising to
  // green, this shows up as red and blue divided by the factor.
  const float green_factor = std::clamp(1.0F - 0.35F * wb.tint / 150.0F, 0.35F, 1.65F);
  const float r = 1.0F / response[0];
  const float g = (1.0F / response[1]) * green_factor;
  const float b = 1.0F / response[2];
  const float n = normaliser(r, g, b);
  return Multipliers{divide_finite(r, n), divide_finite(g, n), divide_finite(b, n),
                     std::numeric_limits<float>::quiet_NaN()};
}

RawWhiteBalance estimate_wb_from_coeffs(const Matrix3 &cam_xyz, const Multipliers &multipliers) {
  const float n = normaliser(multipliers[0], multipliers[1], multipliers[2]);
  const float r = divide_finite(multipliers[0], n);
  const float g = divide_finite(multipliers[1], n);
  const float b = divide_finite(multipliers[2], n);
  if (!std::isfinite(r) || !std::isfinite(g) || !std::isfinite(b)) return {5500.0F, 0.0F};

  // The red/blue ratio does not depend on tint, so temperature can be found first with tint 0.
  const float target = red_blue_log_ratio(r, b);
  float best_kelvin = 5500.0F;
  float best_error = std::numeric_limits<float>::infinity();
  // Tries 2000 K to 50000 K in steps of 50. The strict comparison keeps the lower temperature on a
  // tie, and 5500 K stands if no candidate gives a finite error.
  for (int step = 0; step <= 960; ++step) {
    const float kelvin = 2000.0F + 50.0F * static_cast<float>(step);
    const auto candidate = coeffs_for_wb(kelvin, 0.0F, cam_xyz);
    if (!candidate) continue;
    const float error = std::fabs(red_blue_log_ratio((*candidate)[0], (*candidate)[2]) - target);
    if (error < best_error) {
      best_error = error;
      best_kelvin = kelvin;
    }
  }

  float cr = 1.0F;
  float cb = 1.0F;
  if (const auto at_best = coeffs_for_wb(best_kelvin, 0.0F, cam_xyz)) {
    cr = (*at_best)[0];
    cb = (*at_best)[2];
  }
  // At the right temperature cr / r and cb / b both equal the green factor, so their geometric
  // mean recovers it. With cr 2, cb 1.5, r 2.5 and b 1.875, q is 0.8 and the tint about 86.
  const float q = std::sqrt(std::max((cr / std::max(r, kTiny)) * (cb / std::max(b, kTiny)), kTiny));
  const float tint = std::clamp((1.0F - q) / 0.35F * 150.0F, kMinTint, kMaxTint);
  return {best_kelvin, tint};
}

float determinant(const Matrix3 &m) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

WbMatrix raw_wb_transform(bool gpu_wb_ok, const std::array<float, 3> &scene_wb_scale, const Matrix3 &rgb_cam,
                          const Matrix3 &cam_xyz, float kelvin, float tint) {
  if (!gpu_wb_ok) return kIdentity;
  const float det = determinant(rgb_cam);
  // The inverse below divides by det; a NaN fails this test too.
  if (!(std::isfinite(det) && std::fabs(det) >= kMinDeterminant)) return kIdentity;
  const auto multipliers = coeffs_for_wb(kelvin, tint, cam_xyz);
  if (!multipliers) return kIdentity;

  std::array<float, 3> m{};
  float smallest = std::numeric_limits<float>::max();
  for (int c = 0; c < 3; ++c) {
    const float v = (*multipliers)[c];
    // An unusable channel becomes 0, which pulls smallest down and leads to the identity below.
    m[c] = std::isfinite(v) && v > 0.0F ? v : 0.0F;
    smallest = std::min(smallest, m[c]);
  }
  if (!(smallest > kTiny)) return kIdentity;
  for (float scale : scene_wb_scale) {
    if (!(scale > kTiny)) return kIdentity;
  }

  std::array<float, 3> d{};
  // Dividing by the scene's scale takes out the balance already in the pixels. Multipliers 2, 1,
  // 1.5 over scales 1.6, 1, 1.2 leave factors 1.25, 1, 1.25; equal sets leave 1, 1, 1.
  for (int c = 0; c < 3; ++c) d[c] = (m[c] / smallest) / scene_wb_scale[c];

  const Matrix3 inv = inverse(rgb_cam, det);
  WbMatrix out{};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      float sum = 0.0F;
      // Read right to left: inv takes working colour col to camera channel k, d rescales it, and
      // rgb_cam brings it back to working colour row.
      for (int k = 0; k < 3; ++k) sum += rgb_cam[row][k] * d[k] * inv[k][col];
      out[row * 3 + col] = sum;
    }
  }
  return out;
}

}  // namespace vornel::raw
