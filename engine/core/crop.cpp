#include "core/crop.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>

#include "base/crop_window.h"
#include "core/export_resize.h"
#include "core/image_orientation.h"
#include "gpu/cpu_dispatch.h"
#include "gpu/half_kernel.h"

namespace vornel::crop {
namespace {

constexpr float kNear = 1e-6f;
constexpr float kFull = 0.999999f;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kKeystoneStrength = 0.007f;
constexpr float kMinKeystoneDivisor = 0.15f;

float finite_or_zero(float value) { return std::isfinite(value) ? value : 0.0f; }

bool rectangle_is_full(const CropState &c) { return c.x <= kNear && c.y <= kNear && c.w >= kFull && c.h >= kFull; }

bool geometry_is_straight(const CropState &c) {
  return std::abs(c.angle) <= kNear && std::abs(c.horizontal) <= kNear && std::abs(c.vertical) <= kNear;
}

bool is_identity(const CropState &c) {
  return rectangle_is_full(c) && geometry_is_straight(c) && c.rotate_quarters == 0 && !c.flip_horizontal &&
         !c.flip_vertical;
}

Orientation turn_of(std::uint8_t quarters) {
  switch (quarters) {
    case 1: return Orientation::Rotate90;
    case 2: return Orientation::Rotate180;
    case 3: return Orientation::Rotate270;
    default: return Orientation::Upright;
  }
}

Orientation mirror_of(const CropState &c) {
  if (c.flip_horizontal && c.flip_vertical) return Orientation::Rotate180;
  if (c.flip_horizontal) return Orientation::MirrorHorizontal;
  if (c.flip_vertical) return Orientation::MirrorVertical;
  return Orientation::Upright;
}

RgbF32Image reoriented(const RgbF32Image &image, Orientation orientation) {
  RgbF32Image out;
  out.rgb = reorient<3>(image.rgb, image.width, image.height, orientation);
  out.width = orientation_swaps_sides(orientation) ? image.height : image.width;
  out.height = orientation_swaps_sides(orientation) ? image.width : image.height;
  return out;
}

// A crop without straightening or keystones takes whole pixels of the
// turned plane, so that each output pixel is one pixel of the photo with its
// own value. A crop dragged by hand has edges between pixels, and sampling
// between them would blur the whole picture, at actual size and in a
// full-size export.
PixelWindow window_of(const CropState &c, std::uint32_t width, std::uint32_t height) {
  return pixel_window(c.x, c.y, c.w, c.h, width, height);
}

// Rows [begin, end) of `out`, the part `window` of the crop's output, each
// pixel bilinear between the four source pixels around the point it maps to.
// `source` is width × height pixels; `corner(x, y)` points at a pixel's
// channels and `channel(p, ch)` reads one as a float, so every source gives
// the same floats and the same sums. Always inlined, so that a kernel
// clone's half-float conversions are its own processor's instructions
// rather than library calls.
template <class Source>
[[gnu::always_inline]] inline void resample_rows(const Source &source, std::uint32_t width, std::uint32_t height,
                                                 const CropState &c, const ImageWindow &window, RgbF32Image &out,
                                                 std::uint32_t begin, std::uint32_t end) {
  const float W = static_cast<float>(width);
  const float H = static_cast<float>(height);
  const float aspect = W / H;
  const std::uint32_t out_width = cut_side(c.w, width);
  const std::uint32_t out_height = cut_side(c.h, height);
  const float theta = c.angle * kDegreesToRadians;
  const float cos_t = std::cos(theta);
  const float sin_t = std::sin(theta);
  const std::uint32_t last_x = width - 1;
  const std::uint32_t last_y = height - 1;
  for (std::uint32_t i = begin; i < end; ++i) {
    float *dst = out.row(i);
    // Offsets from the rectangle's centre in units of the image height, so
    // that the rotation keeps pixels square.
    const float v = c.h * ((static_cast<float>(window.y + i) + 0.5f) / out_height - 0.5f);
    for (std::uint32_t j = 0; j < window.width; ++j) {
      const float u = aspect * c.w * ((static_cast<float>(window.x + j) + 0.5f) / out_width - 0.5f);
      const float ur = cos_t * u - sin_t * v;
      const float vr = sin_t * u + cos_t * v;
      const float d = std::max(1.0f + kKeystoneStrength * c.horizontal * ur + kKeystoneStrength * c.vertical * vr,
                               kMinKeystoneDivisor);
      const float sx = std::clamp(c.x + c.w / 2 + (ur / d) / aspect, 0.0f, 1.0f) * (W - 1);
      const float sy = std::clamp(c.y + c.h / 2 + vr / d, 0.0f, 1.0f) * (H - 1);
      const auto x0 = static_cast<std::uint32_t>(sx);
      const auto y0 = static_cast<std::uint32_t>(sy);
      const std::uint32_t x1 = std::min(x0 + 1, last_x);
      const std::uint32_t y1 = std::min(y0 + 1, last_y);
      const float fx = sx - static_cast<float>(x0);
      const float fy = sy - static_cast<float>(y0);
      const auto *top0 = source.corner(x0, y0);
      const auto *top1 = source.corner(x1, y0);
      const auto *bottom0 = source.corner(x0, y1);
      const auto *bottom1 = source.corner(x1, y1);
      for (int ch = 0; ch < 3; ++ch) {
        const float t0 = Source::channel(top0, ch), t1 = Source::channel(top1, ch);
        const float b0 = Source::channel(bottom0, ch), b1 = Source::channel(bottom1, ch);
        const float top = t0 + (t1 - t0) * fx;
        const float bottom = b0 + (b1 - b0) * fx;
        dst[j * 3 + ch] = top + (bottom - top) * fy;
      }
    }
  }
}

struct FloatPixels {
  const RgbF32Image &image;
  const float *corner(std::uint32_t x, std::uint32_t y) const { return image.row(y) + x * 3; }
  static float channel(const float *pixel, int ch) { return pixel[ch]; }
};

RgbF32Image resample(const RgbF32Image &source, const CropState &c) {
  RgbF32Image out = RgbF32Image::blank(cut_side(c.w, source.width), cut_side(c.h, source.height));
  const ImageWindow whole = ImageWindow::whole(out.width, out.height);
  tbb::parallel_for(
      tbb::blocked_range<std::uint32_t>(0, out.height), [&](const tbb::blocked_range<std::uint32_t> &rows) {
        resample_rows(FloatPixels{source}, source.width, source.height, c, whole, out, rows.begin(), rows.end());
      });
  return out;
}

// Where pixel (x, y) of a turned and mirrored plane lies in the plane it
// came from: source x = x0 + xx·x + xy·y, source y = y0 + yx·x + yy·y.
struct PlaneMap {
  std::int64_t x0 = 0, xx = 1, xy = 0;
  std::int64_t y0 = 0, yx = 0, yy = 1;
  std::uint32_t width = 0, height = 0;  // of the turned plane
};

// The walk reorient() takes for one orientation, over a plane of w × h.
PlaneMap orientation_map(Orientation orientation, std::uint32_t width, std::uint32_t height) {
  const std::int64_t w = width, h = height;
  PlaneMap m;
  switch (orientation) {
    case Orientation::MirrorHorizontal: m.x0 = w - 1, m.xx = -1; break;
    case Orientation::Rotate180: m.x0 = w - 1, m.xx = -1, m.y0 = h - 1, m.yy = -1; break;
    case Orientation::MirrorVertical: m.y0 = h - 1, m.yy = -1; break;
    case Orientation::Transpose: m.xx = 0, m.xy = 1, m.yx = 1, m.yy = 0; break;
    case Orientation::Rotate90: m.xx = 0, m.xy = 1, m.y0 = h - 1, m.yx = -1, m.yy = 0; break;
    case Orientation::Transverse: m.x0 = w - 1, m.xx = 0, m.xy = -1, m.y0 = h - 1, m.yx = -1, m.yy = 0; break;
    case Orientation::Rotate270: m.x0 = w - 1, m.xx = 0, m.xy = -1, m.yx = 1, m.yy = 0; break;
    case Orientation::Upright: break;
  }
  const bool swapped = orientation_swaps_sides(orientation);
  m.width = swapped ? height : width;
  m.height = swapped ? width : height;
  return m;
}

// `outer` applied to the plane `inner` made: one map from the last plane to
// the first.
PlaneMap then(const PlaneMap &inner, const PlaneMap &outer) {
  PlaneMap m;
  m.x0 = inner.x0 + inner.xx * outer.x0 + inner.xy * outer.y0;
  m.xx = inner.xx * outer.xx + inner.xy * outer.yx;
  m.xy = inner.xx * outer.xy + inner.xy * outer.yy;
  m.y0 = inner.y0 + inner.yx * outer.x0 + inner.yy * outer.y0;
  m.yx = inner.yx * outer.xx + inner.yy * outer.yx;
  m.yy = inner.yx * outer.xy + inner.yy * outer.yy;
  m.width = outer.width;
  m.height = outer.height;
  return m;
}

// The window of a plane as a plane of its own.
PlaneMap window_map(const PixelWindow &window) {
  PlaneMap m;
  m.x0 = window.x;
  m.y0 = window.y;
  m.width = window.width;
  m.height = window.height;
  return m;
}

// A graded Rgba16Float plane seen through a turn and a mirror, read texel by
// texel where the crop samples it, so the whole plane is never converted.
struct TurnedTexels {
  const gpu::Texture &plane;
  PlaneMap map;

  [[gnu::always_inline]] const HalfBits *corner(std::uint32_t x, std::uint32_t y) const {
    const std::int64_t sx = map.x0 + map.xx * x + map.xy * y;
    const std::int64_t sy = map.y0 + map.yx * x + map.yy * y;
    return plane.row<HalfBits>(static_cast<std::uint32_t>(sy)) + sx * 4;
  }
  [[gnu::always_inline]] static float channel(const HalfBits *texel, int ch) { return widen_half(texel[ch]); }
};

// The resample above, with every source pixel widened from its texel as
// the read-back would have widened it: the same floats, the same sums.
VORNEL_KERNEL_CLONES
void resample_texel_rows(const TurnedTexels &source, const CropState &c, const ImageWindow &window, RgbF32Image &out,
                         std::uint32_t begin, std::uint32_t end) {
  resample_rows(source, source.map.width, source.map.height, c, window, out, begin, end);
}

VORNEL_KERNEL_CLONES
void copy_texel_rows(const TurnedTexels &source, RgbF32Image &out, std::uint32_t begin, std::uint32_t end) {
  for (std::uint32_t y = begin; y < end; ++y) {
    float *dst = out.row(y);
    for (std::uint32_t x = 0; x < out.width; ++x) {
      const HalfBits *texel = source.corner(x, y);
      for (int ch = 0; ch < 3; ++ch) dst[x * 3 + ch] = widen_half(texel[ch]);
    }
  }
}

template <class RowKernel>
void for_row_bands(std::uint32_t height, RowKernel &&kernel) {
  // One band runs on the caller's thread: a crop cut row by row from inside
  // another parallel loop starts no nested one.
  if (height <= 16) {
    kernel(0, height);
    return;
  }
  tbb::parallel_for(tbb::blocked_range<std::uint32_t>(0, height, 16),
                    [&](const tbb::blocked_range<std::uint32_t> &rows) { kernel(rows.begin(), rows.end()); });
}

}  // namespace

CropState clamped(const CropState &crop) {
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

RgbF32Image apply_crop(const RgbF32Image &image, const CropState &crop) {
  const CropState c = clamped(crop);
  if (image.width == 0 || image.height == 0 || is_identity(c)) return image;
  // Each stage that changes the image gets its own buffer; the resample reads
  // whichever came last.
  const RgbF32Image *current = &image;
  RgbF32Image turned, mirrored;
  if (const Orientation turn = turn_of(c.rotate_quarters); turn != Orientation::Upright) {
    turned = reoriented(*current, turn);
    current = &turned;
  }
  if (const Orientation mirror = mirror_of(c); mirror != Orientation::Upright) {
    mirrored = reoriented(*current, mirror);
    current = &mirrored;
  }
  if (!geometry_is_straight(c)) return resample(*current, c);
  // Not the identity, so a full straight rectangle means a turn or mirror ran.
  if (rectangle_is_full(c)) return std::move(current == &mirrored ? mirrored : turned);
  const PixelWindow window = window_of(c, current->width, current->height);
  RgbF32Image out = RgbF32Image::blank(window.width, window.height);
  for (std::uint32_t y = 0; y < window.height; ++y) {
    const float *from = current->row(window.y + y) + std::size_t{window.x} * 3;
    std::copy(from, from + std::size_t{window.width} * 3, out.row(y));
  }
  return out;
}

}  // namespace vornel::crop

namespace vornel::crop {
namespace {

// The plane turned and mirrored as the crop asks: where each of its pixels
// lies in the plane.
PlaneMap turned_map(const gpu::Texture &plane, const CropState &c) {
  PlaneMap map = orientation_map(Orientation::Upright, plane.width(), plane.height());
  map = then(map, orientation_map(turn_of(c.rotate_quarters), map.width, map.height));
  return then(map, orientation_map(mirror_of(c), map.width, map.height));
}

}  // namespace

std::optional<ImageWindow> cut_window(const gpu::Texture &plane, const CropState &crop) {
  const CropState c = clamped(crop);
  if (!geometry_is_straight(c) || c.rotate_quarters != 0 || c.flip_horizontal || c.flip_vertical) return std::nullopt;
  const PixelWindow window = window_of(c, plane.width(), plane.height());
  return ImageWindow{window.x, window.y, window.width, window.height};
}

ImageSize output_size(const gpu::Texture &plane, const CropState &crop) {
  const CropState c = clamped(crop);
  const PlaneMap map = turned_map(plane, c);
  if (plane.width() == 0 || plane.height() == 0 || geometry_is_straight(c)) {
    const PixelWindow window = window_of(c, map.width, map.height);
    return {window.width, window.height};
  }
  return {cut_side(c.w, map.width), cut_side(c.h, map.height)};
}

void apply_crop_to_plane(const gpu::Texture &plane, const CropState &crop, RgbF32Image &out) {
  const ImageSize size = output_size(plane, crop);
  apply_crop_to_plane(plane, crop, ImageWindow::whole(size.width, size.height), out);
}

void apply_crop_to_plane(const gpu::Texture &plane, const CropState &crop, const ImageWindow &part, RgbF32Image &out) {
  const CropState c = clamped(crop);
  PlaneMap map = turned_map(plane, c);
  if (plane.width() == 0 || plane.height() == 0 || geometry_is_straight(c)) {
    map = then(map, window_map(window_of(c, map.width, map.height)));
    map = then(map, window_map({part.x, part.y, part.width, part.height}));
    const TurnedTexels window{plane, map};
    reshape(out, map.width, map.height);
    for_row_bands(out.height,
                  [&](std::uint32_t begin, std::uint32_t end) { copy_texel_rows(window, out, begin, end); });
    return;
  }
  const TurnedTexels source{plane, map};
  reshape(out, part.width, part.height);
  for_row_bands(out.height,
                [&](std::uint32_t begin, std::uint32_t end) { resample_texel_rows(source, c, part, out, begin, end); });
}

}  // namespace vornel::crop
