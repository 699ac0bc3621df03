#include "core/renderer_present.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/quantize.h"
#include "core/pass_kernel.h"
#include "gpu/half.h"
#include "gpu/half_kernel.h"
#include "gpu/parallel.h"
#include "gpu/sampler.h"

namespace vornel::renderer {

namespace {

float srgb_to_linear(float c) {
  c = std::max(c, 0.0f);
  return c < 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float linear_to_srgb(float c) {
  c = std::max(c, 0.0f);
  return c < 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

float fract(float x) { return x - std::floor(x); }

float hash12(float x, float y) { return fract(std::sin(x * 12.9898f + y * 78.233f) * 43758.5453f); }

// Byte offsets of red, green and blue in a surface pixel.
struct ChannelOrder {
  int r, g, b;
};

ChannelOrder channel_order(SurfaceFormat format) {
  const bool bgra = format == SurfaceFormat::Bgra8Unorm || format == SurfaceFormat::Bgra8UnormSrgb;
  return bgra ? ChannelOrder{2, 1, 0} : ChannelOrder{0, 1, 2};
}

// The display LUT at c by trilinear interpolation; grid point i stands for
// i / (N − 1), so the identity table maps every colour to itself.
[[gnu::always_inline]] inline void sample_display_lut(const float *lut, std::uint32_t n, const float c[3],
                                                      float out[3]) {
  std::size_t i0[3], step[3];
  float f[3];
  const std::size_t stride[3] = {3, std::size_t{n} * 3, std::size_t{n} * n * 3};
  for (int k = 0; k < 3; ++k) {
    const float p = std::clamp(c[k], 0.0f, 1.0f) * static_cast<float>(n - 1);
    const auto index = std::min(static_cast<std::uint32_t>(p), n - 1);
    i0[k] = index;
    step[k] = index + 1 < n ? stride[k] : 0;
    f[k] = p - static_cast<float>(index);
  }
  const float *base = lut + i0[0] * stride[0] + i0[1] * stride[1] + i0[2] * stride[2];
  const float *c000 = base;
  const float *c100 = base + step[0];
  const float *c010 = base + step[1];
  const float *c110 = c010 + step[0];
  const float *c001 = base + step[2];
  const float *c101 = c001 + step[0];
  const float *c011 = c001 + step[1];
  const float *c111 = c011 + step[0];
  for (int ch = 0; ch < 3; ++ch) {
    const float x00 = c000[ch] + (c100[ch] - c000[ch]) * f[0];
    const float x10 = c010[ch] + (c110[ch] - c010[ch]) * f[0];
    const float x01 = c001[ch] + (c101[ch] - c001[ch]) * f[0];
    const float x11 = c011[ch] + (c111[ch] - c011[ch]) * f[0];
    const float y0 = x00 + (x10 - x00) * f[1];
    const float y1 = x01 + (x11 - x01) * f[1];
    out[ch] = y0 + (y1 - y0) * f[2];
  }
}

// Where the quad lands in the target, in pixels (y down), and the pixels it
// covers: a pixel is drawn when its centre lies inside, left and top edges
// included. On whole pixels, each texel covers a square of whole pixels and
// is read alone.
struct QuadPlacement {
  float left, top, width, height;
  std::uint32_t x_begin, x_end, y_begin, y_end;
  bool whole_pixels;
};

// A scale this close to a whole number of pixels per texel is taken for it:
// a scale asked for as 1 arrives within rounding of 1.
constexpr float kWholeScaleTolerance = 1e-4f;

// The whole number of target pixels per texel an extent of `texels` stands
// for, or 0.
float whole_scale(float extent, std::uint32_t texels) {
  const float scale = extent / static_cast<float>(std::max<std::uint32_t>(texels, 1));
  const float whole = std::round(scale);
  return whole >= 1 && std::abs(scale - whole) <= kWholeScaleTolerance * whole ? whole : 0;
}

std::uint32_t first_pixel_at_or_after(float edge, std::uint32_t low, std::uint32_t high) {
  const float first = std::ceil(edge - 0.5f);
  return static_cast<std::uint32_t>(std::clamp(first, static_cast<float>(low), static_cast<float>(high)));
}

// At actual size and its whole multiples the quad is moved onto whole
// pixels: each pixel of the photo then shows with its own value, where a
// placement between pixels would mix every pixel with its neighbours.
QuadPlacement place_quad(const PresentUniforms &u, std::uint32_t tw, std::uint32_t th, const Rect &clip,
                         const gpu::Texture &source) {
  QuadPlacement q{};
  q.left = (u.offset[0] - u.scale[0] + 1) * 0.5f * static_cast<float>(tw);
  q.width = u.scale[0] * static_cast<float>(tw);
  q.top = (1 - u.offset[1] - u.scale[1]) * 0.5f * static_cast<float>(th);
  q.height = u.scale[1] * static_cast<float>(th);
  const float across = whole_scale(q.width, source.width());
  q.whole_pixels = across > 0 && across == whole_scale(q.height, source.height());
  if (q.whole_pixels) {
    q.left = std::round(q.left);
    q.top = std::round(q.top);
    q.width = across * static_cast<float>(source.width());
    q.height = across * static_cast<float>(source.height());
  }
  const std::uint32_t clip_right = clip.x + clip.width, clip_bottom = clip.y + clip.height;
  q.x_begin = first_pixel_at_or_after(q.left, clip.x, clip_right);
  q.x_end = first_pixel_at_or_after(q.left + q.width, clip.x, clip_right);
  q.y_begin = first_pixel_at_or_after(q.top, clip.y, clip_bottom);
  q.y_end = first_pixel_at_or_after(q.top + q.height, clip.y, clip_bottom);
  return q;
}

[[gnu::always_inline]] inline Float4 lerp(Float4 a, Float4 b, float t) { return a + (b - a) * t; }

struct DrawSetup {
  QuadPlacement quad;
  const gpu::Texture *source;
  const float *lut;
  std::uint32_t lut_size;
  bool lut_identity;
  const float *dither;
  bool linear_output;
  SurfaceTexture target;
};

using Int4 = std::int32_t __attribute__((vector_size(16)));

// quantize_u8 of four lanes at once, level for level the same.
[[gnu::always_inline]] inline Int4 quantize_u8_lanes(Float4 value) {
  const Float4 zero{0, 0, 0, 0}, one{1, 1, 1, 1}, half{0.5f, 0.5f, 0.5f, 0.5f};
  const Float4 clamped = value > zero ? (value < one ? value : one) : zero;  // NaN fails `> 0`
  const Float4 scaled = clamped * 255.0f;
  const Int4 whole = __builtin_convertvector(scaled, Int4);
  // A true comparison is -1 in every bit.
  return whole - (scaled - __builtin_convertvector(whole, Float4) >= half);
}

// The fragment's colour on the target: the shader's output blended over
// what the target holds ("source over"), in linear light for sRGB surfaces.
[[gnu::always_inline]] inline void write_fragment(const DrawSetup &s, const ChannelOrder &order, Float4 display,
                                                  float alpha, std::uint8_t *pixel) {
  const bool srgb_surface = is_srgb(s.target.format);
  const int lanes[3] = {order.r, order.g, order.b};
  if (alpha >= 1.0f && srgb_surface == s.linear_output) {
    // Decoding in the shader and encoding on write cancel out.
    const Int4 levels = quantize_u8_lanes(display);
    for (int ch = 0; ch < 3; ++ch) pixel[lanes[ch]] = static_cast<std::uint8_t>(levels[ch]);
    pixel[3] = 255;
    return;
  }
  const float a = std::clamp(alpha, 0.0f, 1.0f);
  for (int ch = 0; ch < 3; ++ch) {
    const float shaded = s.linear_output ? srgb_to_linear(display[ch]) : display[ch];
    const float stored = static_cast<float>(pixel[lanes[ch]]) / 255.0f;
    const float under = srgb_surface ? srgb_to_linear(stored) : stored;
    const float blended = shaded * a + under * (1 - a);
    pixel[lanes[ch]] = quantize_u8(srgb_surface ? linear_to_srgb(blended) : blended);
  }
  pixel[3] = quantize_u8(a + static_cast<float>(pixel[3]) / 255.0f * (1 - a));
}

VORNEL_KERNEL_CLONES
void present_rows(const DrawSetup &s, std::uint32_t begin, std::uint32_t end) {
  const gpu::Texture &source = *s.source;
  const ChannelOrder order = channel_order(s.target.format);
  const double inv_width = 1.0 / s.quad.width, inv_height = 1.0 / s.quad.height;
  const Float4 zero{0, 0, 0, 0}, one{1, 1, 1, 1};
  // Every row samples the same columns.
  const auto taps = s.quad.whole_pixels ? gpu::nearest_taps : gpu::linear_taps;
  std::vector<gpu::LinearTaps> columns(s.quad.x_end - s.quad.x_begin);
  for (std::uint32_t x = s.quad.x_begin; x < s.quad.x_end; ++x) {
    columns[x - s.quad.x_begin] = taps((x + 0.5 - s.quad.left) * inv_width, source.width());
  }
  for (std::uint32_t y = begin; y < end; ++y) {
    const double v = (y + 0.5 - s.quad.top) * inv_height;
    const gpu::LinearTaps ty = taps(v, source.height());
    const HalfBits *row0 = source.row<HalfBits>(static_cast<std::uint32_t>(ty.first));
    const HalfBits *row1 = source.row<HalfBits>(static_cast<std::uint32_t>(ty.second));
    auto *out = reinterpret_cast<std::uint8_t *>(s.target.pixels + std::size_t{y} * s.target.stride);
    const float *dither_row = s.dither + std::size_t{y} * s.target.width;
    for (std::uint32_t x = s.quad.x_begin; x < s.quad.x_end; ++x) {
      const gpu::LinearTaps &tx = columns[x - s.quad.x_begin];
      const Float4 top = lerp(widen_texel(row0 + tx.first * 4), widen_texel(row0 + tx.second * 4), tx.weight);
      const Float4 bottom = lerp(widen_texel(row1 + tx.first * 4), widen_texel(row1 + tx.second * 4), tx.weight);
      const Float4 g = lerp(top, bottom, ty.weight);
      const float t = dither_row[x] * (1.0f / 255.0f);
      // Black and white stay undithered: at the ends of the range the dither
      // could only move them inwards, speckling them with the next level.
      Float4 display = g > zero ? (g < one ? g + t : g) : g;
      if (!s.lut_identity) {
        const float dithered[3] = {display[0], display[1], display[2]};
        float looked[3];
        sample_display_lut(s.lut, s.lut_size, dithered, looked);
        display = Float4{looked[0], looked[1], looked[2], 0};
      }
      write_fragment(s, order, display, g[3], out + std::size_t{x} * 4);
    }
  }
}

}  // namespace

bool is_srgb(SurfaceFormat format) {
  return format == SurfaceFormat::Bgra8UnormSrgb || format == SurfaceFormat::Rgba8UnormSrgb;
}

RenderPass::RenderPass(gpu::CommandEncoder &encoder, std::string label, SurfaceTexture target, LoadOp load)
    : encoder_(encoder), label_(std::move(label)), target_(target), scissor_{0, 0, target.width, target.height} {
  if (load != LoadOp::Clear || !target.pixels) return;
  encoder_.record(label_, [target] {
    gpu::for_each_row_band(target.height, [&](std::uint32_t begin, std::uint32_t end) {
      for (std::uint32_t y = begin; y < end; ++y) {
        auto *row = reinterpret_cast<std::uint8_t *>(target.pixels + std::size_t{y} * target.stride);
        for (std::uint32_t x = 0; x < target.width; ++x) {
          row[x * 4 + 0] = row[x * 4 + 1] = row[x * 4 + 2] = 0;
          row[x * 4 + 3] = 255;
        }
      }
    });
  });
}

DisplayLutTexture create_display_lut_texture(gpu::Device &device, gpu::Queue &queue, const color::DisplayLut &lut) {
  const std::uint32_t n = lut.size;
  DisplayLutTexture made;
  made.size = n;
  made.texture = device.create_texture(
      {"vornel-display-lut", n, n, n, gpu::TextureFormat::Rgba16Float, gpu::CopyDst | gpu::TextureBinding});
  const std::size_t points = std::size_t{n} * n * n;
  std::vector<HalfBits> texels(points * 4, 0);
  for (std::size_t i = 0; i < points; ++i) {
    for (std::size_t ch = 0; ch < 3; ++ch) {
      const std::size_t at = i * 3 + ch;
      if (at < lut.data.size()) texels[i * 4 + ch] = float_to_half(std::max(lut.data[at], 0.0f));
    }
    texels[i * 4 + 3] = float_to_half(1.0f);
  }
  queue.write_texture(*made.texture, std::as_bytes(std::span{texels}), std::size_t{n} * 8);
  auto rgb = std::make_shared<std::vector<float>>(points * 3);
  for (std::size_t i = 0; i < points; ++i) {
    for (std::size_t ch = 0; ch < 3; ++ch) (*rgb)[i * 3 + ch] = half_to_float(texels[i * 4 + ch]);
  }
  // The identity grid (as half floats hold it) interpolates every colour to
  // itself, so presents through it skip the filter.
  made.identity = true;
  for (std::size_t b = 0; b < n && made.identity; ++b)
    for (std::size_t g = 0; g < n && made.identity; ++g)
      for (std::size_t r = 0; r < n && made.identity; ++r) {
        const float *texel = rgb->data() + ((b * n + g) * n + r) * 3;
        const float step = 1.0f / static_cast<float>(std::max<std::uint32_t>(n, 2) - 1);
        made.identity = texel[0] == half_to_float(float_to_half(static_cast<float>(r) * step)) &&
                        texel[1] == half_to_float(float_to_half(static_cast<float>(g) * step)) &&
                        texel[2] == half_to_float(float_to_half(static_cast<float>(b) * step));
      }
  made.rgb = std::move(rgb);
  return made;
}

PresentPipeline build_present_pipeline(SurfaceFormat format) { return {format, is_srgb(format)}; }

const std::vector<float> &DitherCache::plane(std::uint32_t width, std::uint32_t height) {
  if (width == width_ && height == height_) return plane_;
  plane_.resize(std::size_t{width} * height);
  gpu::for_each_row_band(height, [&](std::uint32_t begin, std::uint32_t end) {
    for (std::uint32_t y = begin; y < end; ++y) {
      const float fy = static_cast<float>(y) + 0.5f;
      for (std::uint32_t x = 0; x < width; ++x) {
        const float fx = static_cast<float>(x) + 0.5f;
        plane_[std::size_t{y} * width + x] = hash12(fx, fy) + hash12(fx + 17, fy + 17) - 1;
      }
    }
  });
  width_ = width;
  height_ = height;
  return plane_;
}

void draw_present(RenderPass &pass, const PresentPipeline &pipeline, const PresentBinding &binding,
                  const std::shared_ptr<DitherCache> &dither) {
  const SurfaceTexture target = pass.target();
  // A pipeline built for another format is refused, as GPU validation would.
  if (!target.pixels || target.format != pipeline.format || !binding.source || !binding.display_lut.rgb ||
      binding.display_lut.size < 2) {
    return;
  }
  pass.encoder().record(pass.label(), [target, clip = pass.scissor(), pipeline, binding, dither] {
    const PresentUniforms placement = binding.uniforms->read<PresentUniforms>();
    const QuadPlacement quad = place_quad(placement, target.width, target.height, clip, *binding.source);
    if (!(quad.width > 0 && quad.height > 0) || quad.x_begin >= quad.x_end || quad.y_begin >= quad.y_end) return;
    const DrawSetup setup{quad,
                          binding.source.get(),
                          binding.display_lut.rgb->data(),
                          binding.display_lut.size,
                          binding.display_lut.identity,
                          dither->plane(target.width, target.height).data(),
                          pipeline.linear_output,
                          target};
    gpu::for_each_row_band(quad.y_end - quad.y_begin, [&](std::uint32_t begin, std::uint32_t end) {
      present_rows(setup, quad.y_begin + begin, quad.y_begin + end);
    });
  });
}

}  // namespace vornel::renderer
