/*
 * Mixes a mask's own grade over a base image on the CPU, row by row, with one weight per pixel.
 * mask_uniform packs the mask raw, and encode_blend records a pass that, when it runs, turns that
 * uniform into a BlendSetup and hands bands of rows to blend_rows. Each stretch of a row then gets
 * its shape weights, has them inverted and narrowed, and is finally copied or mixed. make_coverage
 * prepares the two inputs of a brush mask: the painted plane and the list of blocks that lets
 * blend_rows skip the rest of a row.
 */
#include "core/masks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <vector>
#include <numbers>

#include "core/edit_brush.h"
#include "core/pass_kernel.h"
#include "gpu/half_kernel.h"
#include "gpu/parallel.h"

namespace vornel::masks {

namespace {

constexpr std::uint32_t kScratchUsage = gpu::CopySrc | gpu::TextureBinding | gpu::RenderAttachment;

// Unlike fmod, floor brings negative values into the period too: wrap(-30, 360) is -30 + 360 =
// 330.
float wrap(float value, float period) { return value - period * std::floor(value / period); }

// The weight terms that do not change from pixel to pixel.
struct BlendSetup {
  enum class Shape { Radial, Linear, Brush } shape = Shape::Radial;
  bool inverted = false;
  float cx = 0, cy = 0, inv_rx = 0, inv_ry = 0, cos_a = 1, sin_a = 0, feather = 0;
  float x1 = 0, y1 = 0, dir_x = 0, dir_y = 0, inv_length = 0;
  bool lum_on = false;
  float lo = 0, hi = 1, smooth = 0;
  bool color_on = false;
  float hue = 0, range = 0, range_end = 0;
  float inv_u = 1, inv_v = 1;  // 1 / max(W − 1, 1), 1 / max(H − 1, 1)
};

// Everything the uniform carries unclamped is brought into range here, so the row loops need no
// checks of their own. The size only affects inv_u and inv_v.
BlendSetup make_setup(const MaskUniform &u, std::uint32_t width, std::uint32_t height) {
  BlendSetup s;
  // The kind travels as a float, so the cuts lie halfway between the codes 0, 1 and 2 that
  // mask_uniform writes.
  s.shape = u.head[0] < 0.5f   ? BlendSetup::Shape::Radial
            : u.head[0] < 1.5f ? BlendSetup::Shape::Linear
                               : BlendSetup::Shape::Brush;
  s.inverted = u.head[1] > 0.5f;
  s.cx = u.radial0[0];
  s.cy = u.radial0[1];
  // A zero radius becomes a tiny ellipse instead of a division by zero, and the sign of a radius
  // is dropped.
  s.inv_rx = 1 / std::max(std::fabs(u.radial0[2]), 1e-4f);
  s.inv_ry = 1 / std::max(std::fabs(u.radial0[3]), 1e-4f);
  const float angle = u.radial1[0] * std::numbers::pi_v<float> / 180;
  s.cos_a = std::cos(angle);
  s.sin_a = std::sin(angle);
  s.feather = std::clamp(u.radial1[1], 0.0f, 1.0f);
  s.x1 = u.linear[0];
  s.y1 = u.linear[1];
  const float dx = u.linear[2] - u.linear[0];
  const float dy = u.linear[3] - u.linear[1];
  // Below 1e-4 the length is held at 1e-4, so nearly coincident points make
  // a steep step across the first point instead of dividing by zero.
  const float length = std::max(std::hypot(dx, dy), 1e-4f);
  // The direction is a unit vector and the projection on it is scaled by inv_length once more, so
  // it reads 0 at the first point and 1 at the second. From (0.2, 0) to (0.7, 0), u = 0.45 gives
  // 0.25 * 1 * 2 = 0.5.
  s.dir_x = dx / length;
  s.dir_y = dy / length;
  s.inv_length = 1 / length;
  s.lo = std::clamp(u.lum[0], 0.0f, 1.0f);
  // The lower bound is s.lo, so a reversed range collapses onto its low end: 0.6 and 0.4 become
  // 0.6 and 0.6.
  s.hi = std::clamp(u.lum[1], s.lo, 1.0f);
  // The full range 0..1 narrows nothing; with the colour range off as well, row_weights need not
  // decode the base at all.
  s.lum_on = !(s.lo <= 1e-4f && s.hi >= 1 - 1e-4f);
  s.smooth = std::clamp(u.lum[2], 0.01f, 0.5f);
  s.color_on = u.color[0] >= 0.5f;
  s.hue = wrap(u.color[1], 360);
  s.range = std::clamp(u.color[2], 0.0f, 1.0f);
  // The falloff is 0.15 wide and cut at 1: a range of 0.3 fades out by 0.45, one of 0.9 by 1.
  s.range_end = std::clamp(u.color[2] + 0.15f, 0.0f, 1.0f);
  // The last pixel lands exactly on 1: at width 5, column 4 gives 4 * 0.25. A single column stays
  // at 0 without dividing by zero.
  s.inv_u = 1 / static_cast<float>(std::max<std::uint32_t>(width - 1, 1));
  s.inv_v = 1 / static_cast<float>(std::max<std::uint32_t>(height - 1, 1));
  return s;
}

// Greys have no hue and answer 0, which also keeps d out of the divisions below. For (1, 0, 0.5),
// red is largest and (0 - 0.5) / 1 wraps from -0.5 to 5.5, giving 330 degrees.
float hue_degrees(float r, float g, float b) {
  const float max = std::max({r, g, b});
  const float d = max - std::min({r, g, b});
  if (d <= 1e-6f) return 0;
  float h;
  if (std::fabs(r - max) <= 1e-6f) {
    h = 60 * wrap((g - b) / d, 6);
  } else if (std::fabs(g - max) <= 1e-6f) {
    h = 60 * ((b - r) / d + 2);
  } else {
    h = 60 * ((r - g) / d + 4);
  }
  return wrap(h, 360);
}

// The shape's weight along the pixels [first, first + weights.size()) of one
// row, before inversion and the ranges.
void shape_weights(const BlendSetup &s, float v, std::uint32_t first, const float *coverage, std::span<float> weights) {
  const auto count = static_cast<std::uint32_t>(weights.size());
  switch (s.shape) {
    case BlendSetup::Shape::Radial:
      for (std::uint32_t i = 0; i < count; ++i) {
        const float dx = static_cast<float>(first + i) * s.inv_u - s.cx, dy = v - s.cy;
        // The offset from the centre is turned into the ellipse's own axes and divided by the
        // radii, so the distance is 1 on the ellipse whatever its shape.
        const float rx = (dx * s.cos_a + dy * s.sin_a) * s.inv_rx;
        const float ry = (-dx * s.sin_a + dy * s.cos_a) * s.inv_ry;
        // The weight is 1 up to distance 1 - feather and 0 from distance 1 on. With feather 0.5,
        // distance 0.75 gives t = 0.5 and weight 0.5; with feather 0 both edges meet and the
        // ellipse has a hard rim.
        weights[i] = 1 - smoothstep_or_step(1 - s.feather, 1, std::sqrt(rx * rx + ry * ry));
      }
      return;
    case BlendSetup::Shape::Linear:
      for (std::uint32_t i = 0; i < count; ++i) {
        const float u = static_cast<float>(first + i) * s.inv_u;
        weights[i] = smoothstep_or_step(0, 1, ((u - s.x1) * s.dir_x + (v - s.y1) * s.dir_y) * s.inv_length);
      }
      return;
    case BlendSetup::Shape::Brush:
      // The coverage pointer is the start of the whole row, hence the offset by first, whereas
      // row_weights gets a base pointer already moved to the span. A null row counts as unpainted.
      if (coverage) {
        std::copy(coverage + first, coverage + first + count, weights.begin());
      } else {
        std::fill(weights.begin(), weights.end(), 0.0f);
      }
      return;
  }
}

// The final weights of one row: the shape's, inverted, narrowed by the
// luminance and colour ranges of the base, within 0..1.
void row_weights(const BlendSetup &s, const HalfBits *base, std::span<float> weights) {
  // Inversion comes before the ranges, so they narrow an inverted mask as well and can only lower
  // a weight.
  if (s.inverted)
    for (float &w : weights) w = 1 - w;
  if (s.lum_on || s.color_on) {
    for (std::size_t x = 0; x < weights.size(); ++x) {
      float &w = weights[x];
      // Pixels already at 0 cannot gain weight, so their base texel is not decoded. The negated
      // test also skips NaN.
      if (!(w > 0)) continue;
      const HalfBits *texel = base + x * 4;
      const float br = widen_half(texel[0]), bg = widen_half(texel[1]), bb = widen_half(texel[2]);
      if (s.lum_on) {
        const float luma = 0.2126f * br + 0.7152f * bg + 0.0722f * bb;
        // Full weight from lo to hi, with a ramp of width smooth outside each end. For 0.4, 0.6
        // and smooth 0.1, a luma of 0.35 gives 0.5, 0.5 gives 1 and 0.7 gives 0.
        w *= smoothstep_or_step(s.lo - s.smooth, s.lo, luma) * (1 - smoothstep_or_step(s.hi, s.hi + s.smooth, luma));
      }
      if (s.color_on && w > 0) {
        // The shorter way round the hue circle, as a fraction of 180 degrees. Hue 10 against 350:
        // -340 + 540 = 200, less 180 is 20, so about 0.11 and not 340 / 180.
        const float diff = std::fabs(wrap(hue_degrees(br, bg, bb) - s.hue + 540, 360) - 180) / 180;
        w *= 1 - smoothstep_or_step(s.range, s.range_end, diff);
      }
    }
  }
  for (float &w : weights) w = std::clamp(w, 0.0f, 1.0f);
}

// Pixels [x0, x1) of one row: the base's where the weight is 0, else the
// base mixed toward the local grade by the weight.
[[gnu::always_inline]] inline void blend_span(const BlendSetup &s, float v, const HalfBits *b, const HalfBits *l,
                                              const float *coverage, HalfBits *out, std::uint32_t x0, std::uint32_t x1,
                                              std::vector<float> &weights) {
  // The buffer is filled from its start whatever x0 is, so weights are indexed by x - x0 while the
  // images are indexed by x. It must hold at least x1 - x0 values.
  const std::span<float> span_weights(weights.data(), x1 - x0);
  shape_weights(s, v, x0, coverage, span_weights);
  row_weights(s, b + std::size_t{x0} * 4, span_weights);
  const Float4 zero{0, 0, 0, 0}, one{1, 1, 1, 1};
  std::uint32_t x = x0;
  while (x < x1) {
    // The pixels the mask leaves alone are the base's, copied a run at a
    // time.
    std::uint32_t untouched = x;
    while (untouched < x1 && !(weights[untouched - x0] > 0)) ++untouched;
    if (untouched > x) {
      std::memcpy(out + std::size_t{x} * 4, b + std::size_t{x} * 4, std::size_t{untouched - x} * 4 * sizeof(HalfBits));
      x = untouched;
      continue;
    }
    // No untouched run was found at x, so its weight is above 0 and this loop advances by at least
    // one pixel; the outer loop therefore ends.
    for (; x < x1 && weights[x - x0] > 0; ++x) {
      const std::size_t at = std::size_t{x} * 4;
      const Float4 below = widen_texel(b + at);
      Float4 mixed = below + (widen_texel(l + at) - below) * weights[x - x0];
      mixed = mixed < zero ? zero : mixed;
      mixed = one < mixed ? one : mixed;
      narrow_texel(mixed, out + at);
      // Alpha was mixed along with the colours, so the base's own bits are put back, without a
      // round trip through float.
      out[at + 3] = b[at + 3];
    }
  }
}

// Writes only the rows [begin, end) and keeps its weights buffer to itself, so bands share nothing
// they write.
VORNEL_KERNEL_CLONES
void blend_rows(const BlendSetup &s, const gpu::Texture &base, const gpu::Texture &local, const gpu::Texture &coverage,
                const ReachedBlocks *reached, gpu::Texture &output, std::uint32_t begin, std::uint32_t end) {
  const std::uint32_t width = output.width();
  // Coverage of another size, such as the 1 x 1 dummy, is not read as a row; shape_weights then
  // gets null.
  const bool coverage_fits = coverage.width() == width && coverage.height() == output.height();
  std::vector<float> weights(width);
  for (std::uint32_t y = begin; y < end; ++y) {
    const HalfBits *b = base.row<HalfBits>(y);
    const HalfBits *l = local.row<HalfBits>(y);
    HalfBits *out = output.row<HalfBits>(y);
    const float v = static_cast<float>(y) * s.inv_v;
    const float *coverage_row = coverage_fits ? coverage.row<float>(y) : nullptr;
    if (!reached) {
      blend_span(s, v, b, l, coverage_row, out, 0, width, weights);
      continue;
    }
    // Outside the reached blocks the weight is 0: the base is copied there
    // without looking at the weights.
    std::uint32_t copied = 0;
    // Relies on run_from answering runs from left to right that end within the width, and a begin
    // of at least the width when none is left. At width 200 with one run [64, 128), 0..64 is
    // copied, 64..128 blended and 128..200 copied after the loop.
    for (ReachedBlocks::Run run = reached->run_from(y, 0); run.begin < width; run = reached->run_from(y, run.end)) {
      std::memcpy(out + std::size_t{copied} * 4, b + std::size_t{copied} * 4,
                  std::size_t{run.begin - copied} * 4 * sizeof(HalfBits));
      blend_span(s, v, b, l, coverage_row, out, run.begin, run.end, weights);
      copied = run.end;
    }
    std::memcpy(out + std::size_t{copied} * 4, b + std::size_t{copied} * 4,
                std::size_t{width - copied} * 4 * sizeof(HalfBits));
  }
}

gpu::TextureRef make_plane(gpu::Device &device, const char *label, std::uint32_t width, std::uint32_t height) {
  return device.create_texture({label, width, height, 1, gpu::TextureFormat::Rgba16Float, kScratchUsage});
}

}  // namespace

MaskUniform mask_uniform(const edit::LocalMask &mask) {
  MaskUniform u;
  const float kind = mask.kind == edit::MaskKind::Radial ? 0.0f : mask.kind == edit::MaskKind::Linear ? 1.0f : 2.0f;
  u.head = {kind, mask.inverted ? 1.0f : 0.0f, 0, 0};
  u.radial0 = {mask.radial.cx, mask.radial.cy, mask.radial.rx, mask.radial.ry};
  u.radial1 = {mask.radial.rot, mask.radial.feather, 0, 0};
  u.linear = {mask.linear.x1, mask.linear.y1, mask.linear.x2, mask.linear.y2};
  u.lum = {mask.lum_range.lo, mask.lum_range.hi, mask.lum_range.smooth, 0};
  u.color = {mask.color_range.on ? 1.0f : 0.0f, mask.color_range.hue, mask.color_range.range, 0};
  return u;
}

// Callers can use this to decide whether to pass reached blocks to encode_blend: outside them the
// base is copied unseen, which would be wrong for an inverted brush, whose weight is 1 where
// nothing is painted. Going through make_setup reads the uniform by the same cuts as the blend;
// the 1 x 1 size plays no part.
bool weight_within_coverage(const MaskUniform &uniform) {
  const BlendSetup setup = make_setup(uniform, 1, 1);
  return setup.shape == BlendSetup::Shape::Brush && !setup.inverted;
}

// The blend pass dereferences its coverage for each kind of mask, so even shapes that ignore it
// need a texture to bind.
MaskBlend::MaskBlend(gpu::Device &device)
    : dummy_coverage_(device.create_texture(
          {"vornel-mask-coverage-dummy", 1, 1, 1, gpu::TextureFormat::R32Float, gpu::CopyDst | gpu::TextureBinding})) {}

void MaskBlend::ensure(gpu::Device &device, std::uint32_t width, std::uint32_t height) {
  if (scratch_ && scratch_->width == width && scratch_->height == height) return;
  // All four planes are replaced together and nothing is carried over. The new ones are made
  // before the old ones are let go, so both sets exist for a moment unless release_scratch was
  // called first.
  scratch_ = Scratch{width,
                     height,
                     make_plane(device, "vornel-mask-t0", width, height),
                     make_plane(device, "vornel-mask-t1", width, height),
                     make_plane(device, "vornel-mask-local", width, height),
                     make_plane(device, "vornel-mask-out", width, height)};
}

BrushCoverage MaskBlend::make_coverage(gpu::Device &device, const edit::BrushMask &brush, std::uint32_t width,
                                       std::uint32_t height, BrushCoverage reuse, const edit::BrushMask *held) const {
  // Left empty, this means a full repaint, both of the plane and of its block list.
  std::optional<edit::PixelBox> grown;
  if (!reuse.plane || !reuse.reached || reuse.plane->width() != width || reuse.plane->height() != height) {
    // The new plane starts with undefined contents, so every pixel has to be painted: the growth
    // is not asked for, and the block list of the former plane is dropped.
    reuse.plane = device.create_texture(
        {"vornel-mask-coverage", width, height, 1, gpu::TextureFormat::R32Float, gpu::CopyDst | gpu::TextureBinding},
        gpu::Contents::Undefined);
    reuse.reached.reset();
  } else if (held) {
    grown = edit::brush_growth(*held, brush, width, height);
  }
  // Treats the plane as width * height floats without padding between rows.
  const std::span<float> raster{reinterpret_cast<float *>(reuse.plane->bytes().data()), std::size_t{width} * height};
  if (grown) {
    edit::brush_coverage_into(brush, width, height, raster, *grown);
  } else {
    edit::brush_coverage_into(brush, width, height, raster);
  }
  reuse.plane->mark_written();
  if (reuse.reached && grown) {
    // Both the plane and the block list are updated in place, so whoever still holds them,
    // including a recorded pass that has not run yet, sees the new weights.
    reuse.reached->refresh(*reuse.plane, *grown);
  } else {
    reuse.reached = std::make_shared<ReachedBlocks>(*reuse.plane);
  }
  return reuse;
}

void MaskBlend::encode_blend(gpu::CommandEncoder &encoder, const gpu::TextureRef &base, const gpu::TextureRef &local,
                             const gpu::TextureRef &output, const gpu::BufferRef &uniform,
                             const gpu::TextureRef &coverage, std::shared_ptr<const ReachedBlocks> reached) const {
  // The handles are captured by value because the pass may run after the caller's references are
  // gone.
  encoder.record("vornel-mask-blend-pass", [base, local, output, uniform, coverage, reached = std::move(reached)] {
    // Positions are scaled by the base's size while the rows and columns come from the output, so
    // base, local and output must be equally large.
    const BlendSetup setup = make_setup(uniform->read<MaskUniform>(), base->width(), base->height());
    gpu::for_each_row_band(output->height(), [&](std::uint32_t begin, std::uint32_t end) {
      blend_rows(setup, *base, *local, *coverage, reached.get(), *output, begin, end);
    });
    output->mark_written();
  });
}

}  // namespace vornel::masks
