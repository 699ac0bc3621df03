#include "core/finish.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/pass_kernel.h"
#include "gpu/half_kernel.h"
#include "gpu/parallel.h"

namespace vornel::finish {

// The creative LUT's grid points as floats (R, G, B, A of point (r, g, b) at
// g·N² + b·N + r, the atlas's order), made once per table contents rather
// than widened from bytes at every corner of every pixel.
struct LutGrid {
  std::uint64_t revision = 0;  // of the table texture they were made from
  std::uint32_t size = 0;
  std::vector<Float4> points;
};

namespace {

constexpr float kInv255 = 1.0f / 255.0f;

float clamp_finite(float value, float low, float high, float otherwise) {
  return std::isfinite(value) ? std::clamp(value, low, high) : otherwise;
}

// One spot in pixels, as the kernel reads it.
struct PixelSpot {
  float dest_x, dest_y, source_x, source_y, radius, inner;
  bool hard;
  std::int64_t first_row, last_row;
};

struct FinishSetup {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::size_t spot_count = 0;
  std::array<PixelSpot, kMaxSpots> spots{};
  bool curve = false;
  bool lut = false;
  std::uint32_t lut_size = 2;
  float lut_amount = 0;
};

FinishSetup make_setup(const FinishUniforms& u) {
  FinishSetup s;
  s.width = static_cast<std::uint32_t>(u.spot_meta[1]);
  s.height = static_cast<std::uint32_t>(u.spot_meta[2]);
  const float w = u.spot_meta[1], h = u.spot_meta[2];
  const float short_edge = std::min(w, h);
  const auto count = std::min<std::size_t>(static_cast<std::size_t>(std::max(u.spot_meta[0], 0.0f) + 0.5f), kMaxSpots);
  for (std::size_t i = 0; i < count; ++i) {
    const float radius = u.spots_shape[i][0] * short_edge;
    if (radius <= 0) continue;
    const float dest_y = u.spots_geom[i][1] * h;
    const float inner = radius * (1 - u.spots_shape[i][1]);
    s.spots[s.spot_count++] = {u.spots_geom[i][0] * w,
                               dest_y,
                               u.spots_geom[i][2] * w,
                               u.spots_geom[i][3] * h,
                               radius,
                               inner,
                               radius - inner < 1e-6f,
                               static_cast<std::int64_t>(std::floor(dest_y - radius - 0.5f)),
                               static_cast<std::int64_t>(std::ceil(dest_y + radius - 0.5f))};
  }
  s.curve = u.header[0] > 0.5f;
  s.lut = u.header[1] > 0.5f;
  s.lut_size = static_cast<std::uint32_t>(u.header[2]);
  s.lut_amount = u.header[3];
  return s;
}

void fill_grid(LutGrid& grid, const gpu::Texture& lut, std::uint32_t n) {
  if (grid.revision == lut.revision() && grid.size == n) return;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(lut.bytes().data());
  grid.points.resize(std::size_t{n} * n * n);
  for (std::size_t i = 0; i < grid.points.size(); ++i) {
    const std::uint8_t* texel = bytes + i * 4;
    grid.points[i] = Float4{static_cast<float>(texel[0]), static_cast<float>(texel[1]), static_cast<float>(texel[2]),
                            static_cast<float>(texel[3])};
  }
  grid.revision = lut.revision();
  grid.size = n;
}

using Int4 = std::int32_t __attribute__((vector_size(16)));
using Uint4 = std::uint32_t __attribute__((vector_size(16)));

// std::clamp lane by lane, without branches (a NaN lane stays NaN).
[[gnu::always_inline]] inline Float4 clamp01(Float4 v) {
  const Float4 zero{0, 0, 0, 0}, one{1, 1, 1, 1};
  v = v < zero ? zero : v;
  return one < v ? one : v;
}

using Float8 = float __attribute__((vector_size(32)));

// The creative LUT at c (R, G, B, unused) by trilinear interpolation
// between grid points (index k stands for k / (N − 1)). The cell's lower
// corner stops one point short of each far edge, where the fraction then
// reaches 1, so every corner pair along red is one load, and the eight
// corners are mixed along green and blue two points at a time before the
// last mix along red.
[[gnu::always_inline]] inline Float4 sample_lut(const Float4* grid, std::uint32_t n, Float4 c) {
  const Float4 p = clamp01(c) * static_cast<float>(n - 1);
  // A NaN lane converts to a huge index, which the bound below keeps inside.
  Uint4 index = reinterpret_cast<Uint4>(__builtin_convertvector(p, Int4));
  const Uint4 last{n - 2, n - 2, n - 2, n - 2};
  index = index < last ? index : last;
  const Float4 f = p - __builtin_convertvector(reinterpret_cast<Int4>(index), Float4);
  const std::size_t green = std::size_t{n} * n;
  const Float4* c000 = grid + index[0] + index[1] * green + index[2] * std::size_t{n};
  const Float8 along_green{f[1], f[1], f[1], f[1], f[1], f[1], f[1], f[1]};
  const Float8 along_blue{f[2], f[2], f[2], f[2], f[2], f[2], f[2], f[2]};
  // Two neighbouring grid points along red are one load.
  Float8 b0g0, b0g1, b1g0, b1g1;
  std::memcpy(&b0g0, c000, sizeof b0g0);
  std::memcpy(&b0g1, c000 + green, sizeof b0g1);
  std::memcpy(&b1g0, c000 + n, sizeof b1g0);
  std::memcpy(&b1g1, c000 + n + green, sizeof b1g1);
  const Float8 b0 = b0g0 + (b0g1 - b0g0) * along_green;
  const Float8 b1 = b1g0 + (b1g1 - b1g0) * along_green;
  const Float8 mixed = b0 + (b1 - b0) * along_blue;
  const Float4 low{mixed[0], mixed[1], mixed[2], mixed[3]};
  const Float4 high{mixed[4], mixed[5], mixed[6], mixed[7]};
  return (low + (high - low) * f[0]) * kInv255;
}

VORNEL_KERNEL_CLONES
void finish_rows(const FinishSetup& s, const gpu::Texture& input, const std::uint8_t* curve, const Float4* lut,
                 gpu::Texture& target, std::uint32_t begin, std::uint32_t end) {
  const std::uint32_t width = target.width();
  std::array<const PixelSpot*, kMaxSpots> row_spots{};
  for (std::uint32_t y = begin; y < end; ++y) {
    std::size_t spots_here = 0;
    for (std::size_t i = 0; i < s.spot_count; ++i) {
      if (y >= s.spots[i].first_row && y <= s.spots[i].last_row) row_spots[spots_here++] = &s.spots[i];
    }
    const HalfBits* in = input.row<HalfBits>(y);
    HalfBits* out = target.row<HalfBits>(y);
    const float py = static_cast<float>(y) + 0.5f;
    for (std::uint32_t x = 0; x < width; ++x) {
      const HalfBits* texel = in + std::size_t{x} * 4;
      Float4 c = widen_texel(texel);
      const float px = static_cast<float>(x) + 0.5f;
      for (std::size_t k = 0; k < spots_here; ++k) {
        const PixelSpot& spot = *row_spots[k];
        const float dx = px - spot.dest_x, dy = py - spot.dest_y;
        const float d = std::sqrt(dx * dx + dy * dy);
        if (d > spot.radius) continue;
        const float alpha = spot.hard ? (d < spot.radius ? 1.0f : 0.0f) : 1 - smoothstep_or_step(spot.inner, spot.radius, d);
        if (alpha <= 0) continue;
        // The source position is a pixel centre like (px, py), so the texel
        // holding it is its floor; rounding it up as well would shift every
        // copy by one pixel right and down.
        const auto sx = static_cast<std::uint32_t>(
            std::clamp(std::floor(spot.source_x + dx), 0.0f, static_cast<float>(s.width - 1)));
        const auto sy = static_cast<std::uint32_t>(
            std::clamp(std::floor(spot.source_y + dy), 0.0f, static_cast<float>(s.height - 1)));
        const HalfBits* source = input.row<HalfBits>(sy) + std::size_t{sx} * 4;
        for (int ch = 0; ch < 3; ++ch) c[ch] += (widen_half(source[ch]) - c[ch]) * alpha;
      }
      if (s.curve) {
        for (int ch = 0; ch < 3; ++ch) {
          const auto index = static_cast<std::size_t>(std::clamp(c[ch], 0.0f, 1.0f) * 255 + 0.5f);
          c[ch] = static_cast<float>(curve[index * 4 + ch]) * kInv255;
        }
      }
      if (s.lut) c = clamp01(c + (sample_lut(lut, s.lut_size, c) - c) * s.lut_amount);
      HalfBits* o = out + std::size_t{x} * 4;
      narrow_texel(c, o);
      o[3] = texel[3];
    }
  }
}

// A table texture of that size holding `bytes`: the current one rewritten
// when its size fits (renders install the same tables every frame), else a
// new one.
gpu::TextureRef table_texture(gpu::Device& device, gpu::Queue& queue, gpu::TextureRef current, const char* label,
                              std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> bytes) {
  if (!current || current->label() != label || current->width() != width || current->height() != height) {
    current = device.create_texture(
        {label, width, height, 1, gpu::TextureFormat::Rgba8Unorm, gpu::CopyDst | gpu::TextureBinding});
  } else if (std::ranges::equal(std::as_bytes(bytes), current->bytes())) {
    // Unchanged contents keep their revision, and with it whatever the pass
    // prepared from them.
    return current;
  }
  queue.write_texture(*current, std::as_bytes(bytes), std::size_t{width} * 4);
  return current;
}

}  // namespace

gpu::TextureRef dummy_texture(gpu::Device& device) {
  return device.create_texture(
      {"vornel-finish-dummy", 1, 1, 1, gpu::TextureFormat::Rgba8Unorm, gpu::CopyDst | gpu::TextureBinding});
}

EditFinish::EditFinish(gpu::Device& device)
    : uniforms_(device.create_buffer("vornel-finish-uniforms", sizeof(FinishUniforms))),
      placeholder_(dummy_texture(device)),
      curve_(placeholder_),
      lut_(placeholder_),
      lut_grid_(std::make_shared<LutGrid>()) {}

void EditFinish::set_curve_lut(gpu::Device& device, gpu::Queue& queue, const std::optional<edit::CurveTable>& table) {
  curve_installed_ = table.has_value();
  curve_ = table ? table_texture(device, queue, std::move(curve_), "vornel-finish-curve-lut", 256, 1, *table)
                 : placeholder_;
}

void EditFinish::set_creative_lut(gpu::Device& device, gpu::Queue& queue,
                                  const std::optional<edit::CreativeLut>& lut) {
  const float amount = lut ? std::clamp(lut->amount, 0.0f, 1.0f) : 0.0f;  // NaN stays NaN and fails below
  const bool usable = lut && lut->size >= 2 && lut->size <= 64 &&
                      lut->data.size() == std::size_t{lut->size} * lut->size * lut->size * 4 && amount > 0;
  lut_installed_ = usable;
  if (!usable) {
    lut_ = placeholder_;
    lut_size_ = 2;
    lut_amount_ = 0;
    return;
  }
  lut_ = table_texture(device, queue, std::move(lut_), "vornel-finish-creative-lut", lut->size * lut->size, lut->size,
                       lut->data);
  lut_size_ = static_cast<float>(lut->size);
  lut_amount_ = amount;
}

void EditFinish::stage_spots(std::span<const edit::SpotHeal> spots) {
  spots_geom_ = {};
  spots_shape_ = {};
  spot_count_ = 0;
  for (const edit::SpotHeal& spot : spots) {
    if (spot_count_ == kMaxSpots) break;
    const std::array<float, 4> geom{clamp_finite(spot.dx, 0, 1, 0), clamp_finite(spot.dy, 0, 1, 0),
                                    clamp_finite(spot.sx, 0, 1, 0), clamp_finite(spot.sy, 0, 1, 0)};
    if (std::fabs(geom[0] - geom[2]) < 0.000001f && std::fabs(geom[1] - geom[3]) < 0.000001f) continue;
    spots_geom_[spot_count_] = geom;
    spots_shape_[spot_count_] = {clamp_finite(spot.radius, 0.005f, 0.3f, 0.03f),
                                 clamp_finite(spot.feather, 0, 1, 0.5f), 0, 0};
    ++spot_count_;
  }
}

void EditFinish::install(gpu::Device& device, gpu::Queue& queue, std::uint32_t width, std::uint32_t height,
                         gpu::TextureRef input) {
  FinishUniforms block;
  block.header = {curve_installed_ ? 1.0f : 0.0f, lut_installed_ ? 1.0f : 0.0f, lut_size_, lut_amount_};
  block.spot_meta = {static_cast<float>(spot_count_), static_cast<float>(width), static_cast<float>(height), 0};
  block.spots_geom = spots_geom_;
  block.spots_shape = spots_shape_;
  queue.write_buffer(*uniforms_, 0, std::as_bytes(std::span{&block, 1}));
  if (!target_ || target_->width() != width || target_->height() != height) {
    target_ = device.create_texture({"vornel-finish-target", width, height, 1, gpu::TextureFormat::Rgba16Float,
                                     gpu::CopySrc | gpu::TextureBinding | gpu::RenderAttachment});
  }
  input_ = std::move(input);
  bound_curve_ = curve_;
  bound_lut_ = lut_;
}

void EditFinish::encode(gpu::CommandEncoder& encoder) const {
  if (!target_ || !input_) return;
  encoder.record("vornel-finish-pass", [input = input_, curve = bound_curve_, lut = bound_lut_,
                                        uniforms = uniforms_, target = target_, grid = lut_grid_] {
    FinishSetup setup = make_setup(uniforms->read<FinishUniforms>());
    // A flag without its table reads nothing, as an unbound lookup would.
    setup.curve = setup.curve && curve->width() == 256;
    setup.lut = setup.lut && setup.lut_size >= 2 && lut->height() == setup.lut_size &&
                lut->width() == setup.lut_size * setup.lut_size;
    // The input must match the target texel for texel, as the shader's exact
    // loads assume; anything else leaves the target as it was.
    if (input->width() != target->width() || input->height() != target->height() || setup.width != target->width() ||
        setup.height != target->height()) {
      return;
    }
    const auto* curve_bytes = reinterpret_cast<const std::uint8_t*>(curve->bytes().data());
    if (setup.lut) fill_grid(*grid, *lut, setup.lut_size);
    const Float4* lut_points = setup.lut ? grid->points.data() : nullptr;
    gpu::for_each_row_band(target->height(), [&](std::uint32_t begin, std::uint32_t end) {
      finish_rows(setup, *input, curve_bytes, lut_points, *target, begin, end);
    });
    target->mark_written();
  });
}

}  // namespace vornel::finish
