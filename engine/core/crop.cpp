#include "core/crop.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>

#include "core/image_orientation.h"

namespace vornel::crop {
namespace {

constexpr float kNear = 1e-6f;
constexpr float kFull = 0.999999f;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kKeystoneStrength = 0.007f;
constexpr float kMinKeystoneDivisor = 0.15f;

float finite_or_zero(float value) { return std::isfinite(value) ? value : 0.0f; }

bool rectangle_is_full(const CropState& c) {
  return c.x <= kNear && c.y <= kNear && c.w >= kFull && c.h >= kFull;
}

bool geometry_is_straight(const CropState& c) {
  return std::abs(c.angle) <= kNear && std::abs(c.horizontal) <= kNear &&
         std::abs(c.vertical) <= kNear;
}

bool is_identity(const CropState& c) {
  return rectangle_is_full(c) && geometry_is_straight(c) && c.rotate_quarters == 0 &&
         !c.flip_horizontal && !c.flip_vertical;
}

Orientation turn_of(std::uint8_t quarters) {
  switch (quarters) {
    case 1:
      return Orientation::Rotate90;
    case 2:
      return Orientation::Rotate180;
    case 3:
      return Orientation::Rotate270;
    default:
      return Orientation::Upright;
  }
}

Orientation mirror_of(const CropState& c) {
  if (c.flip_horizontal && c.flip_vertical) return Orientation::Rotate180;
  if (c.flip_horizontal) return Orientation::MirrorHorizontal;
  if (c.flip_vertical) return Orientation::MirrorVertical;
  return Orientation::Upright;
}

RgbF32Image reoriented(const RgbF32Image& image, Orientation orientation) {
  RgbF32Image out;
  out.rgb = reorient<float, 3>(image.rgb, image.width, image.height, orientation);
  out.width = orientation_swaps_sides(orientation) ? image.height : image.width;
  out.height = orientation_swaps_sides(orientation) ? image.width : image.height;
  return out;
}

std::uint32_t output_side(float fraction, std::uint32_t side) {
  return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::round(fraction * side)));
}

RgbF32Image resample(const RgbF32Image& source, const CropState& c) {
  const float W = static_cast<float>(source.width);
  const float H = static_cast<float>(source.height);
  const float aspect = W / H;
  const std::uint32_t out_width = output_side(c.w, source.width);
  const std::uint32_t out_height = output_side(c.h, source.height);
  const float theta = c.angle * kDegreesToRadians;
  const float cos_t = std::cos(theta);
  const float sin_t = std::sin(theta);
  const std::uint32_t last_x = source.width - 1;
  const std::uint32_t last_y = source.height - 1;

  RgbF32Image out = RgbF32Image::blank(out_width, out_height);
  tbb::parallel_for(tbb::blocked_range<std::uint32_t>(0, out_height),
                    [&](const tbb::blocked_range<std::uint32_t>& rows) {
    for (std::uint32_t i = rows.begin(); i < rows.end(); ++i) {
      float* dst = out.row(i);
      // Offsets from the rectangle's centre in units of the image height, so
      // that the rotation keeps pixels square.
      const float v = c.h * ((static_cast<float>(i) + 0.5f) / out_height - 0.5f);
      for (std::uint32_t j = 0; j < out_width; ++j) {
        const float u = aspect * c.w * ((static_cast<float>(j) + 0.5f) / out_width - 0.5f);
        const float ur = cos_t * u - sin_t * v;
        const float vr = sin_t * u + cos_t * v;
        const float d = std::max(1.0f + kKeystoneStrength * c.horizontal * ur +
                                     kKeystoneStrength * c.vertical * vr,
                                 kMinKeystoneDivisor);
        const float sx = std::clamp(c.x + c.w / 2 + (ur / d) / aspect, 0.0f, 1.0f) * (W - 1);
        const float sy = std::clamp(c.y + c.h / 2 + vr / d, 0.0f, 1.0f) * (H - 1);
        const auto x0 = static_cast<std::uint32_t>(sx);
        const auto y0 = static_cast<std::uint32_t>(sy);
        const std::uint32_t x1 = std::min(x0 + 1, last_x);
        const std::uint32_t y1 = std::min(y0 + 1, last_y);
        const float fx = sx - static_cast<float>(x0);
        const float fy = sy - static_cast<float>(y0);
        const float* top0 = source.row(y0) + x0 * 3;
        const float* top1 = source.row(y0) + x1 * 3;
        const float* bottom0 = source.row(y1) + x0 * 3;
        const float* bottom1 = source.row(y1) + x1 * 3;
        for (int ch = 0; ch < 3; ++ch) {
          const float top = top0[ch] + (top1[ch] - top0[ch]) * fx;
          const float bottom = bottom0[ch] + (bottom1[ch] - bottom0[ch]) * fx;
          dst[j * 3 + ch] = top + (bottom - top) * fy;
        }
      }
    }
  });
  return out;
}

}  // namespace

CropState clamped(const CropState& crop) {
  CropState c = crop;
  c.w = std::clamp(c.w, 0.01f, 1.0f);
  c.h = std::clamp(c.h, 0.01f, 1.0f);
  c.x = std::clamp(c.x, 0.0f, 1.0f - c.w);
  c.y = std::clamp(c.y, 0.0f, 1.0f - c.h);
  c.angle = std::clamp(c.angle, -45.0f, 45.0f);
  c.horizontal = std::clamp(finite_or_zero(c.horizontal), -100.0f, 100.0f);
  c.vertical = std::clamp(finite_or_zero(c.vertical), -100.0f, 100.0f);
  c.rotate_quarters = static_cast<std::uint8_t>(c.rotate_quarters % 4);
  return c;
}

RgbF32Image apply_crop(const RgbF32Image& image, const CropState& crop) {
  const CropState c = clamped(crop);
  if (image.width == 0 || image.height == 0 || is_identity(c)) return image;
  // Each stage that changes the image gets its own buffer; the resample reads
  // whichever came last.
  const RgbF32Image* current = &image;
  RgbF32Image turned, mirrored;
  if (const Orientation turn = turn_of(c.rotate_quarters); turn != Orientation::Upright) {
    turned = reoriented(*current, turn);
    current = &turned;
  }
  if (const Orientation mirror = mirror_of(c); mirror != Orientation::Upright) {
    mirrored = reoriented(*current, mirror);
    current = &mirrored;
  }
  // Not the identity, so a full straight rectangle means a turn or mirror ran.
  if (rectangle_is_full(c) && geometry_is_straight(c))
    return std::move(current == &mirrored ? mirrored : turned);
  return resample(*current, c);
}

}  // namespace vornel::crop
