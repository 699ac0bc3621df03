/*
 * Applies a chain of radial lens corrections to a scene in one resampling pass. The mapping runs
 * backwards: a destination pixel's centre goes through the chain from first to last, and the
 * source point reached is read with bilinear interpolation, once however long the chain is. Before
 * that, solve_composed_scale looks for a zoom that keeps the sources of the frame's border inside
 * the frame, and prepare turns each correction into an Eval for this image size. The parallel rows
 * share the Evals and only read them.
 */
#include "core/lens_warp.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "base/overloaded.h"

namespace vornel::lens {
namespace {

// The length in pixels that counts as radius 1. For Aspect it is half the short side when the
// ratio matches the image: 5999 x 3999 at 1.5 gives 2000. For Corners it is the distance from the
// centre to the farthest corner.
double normalising_radius(const RadialCorrection &c, double w, double h, double cx, double cy) {
  const double r =
      std::visit(Overloaded{
                     [&](const Aspect &a) { return std::hypot(w + 1.0, h + 1.0) / (2.0 * std::hypot(a.ratio, 1.0)); },
                     [&](const Corners &) {
                       return std::max({std::hypot(cx, cy), std::hypot(w - cx, cy), std::hypot(cx, h - cy),
                                        std::hypot(w - cx, h - cy)});
                     },
                 },
                 c.norm);
  // The floor of 1 keeps the later division away from zero. NaN needs its own test because
  // std::max(NaN, 1.0) returns NaN.
  return std::isnan(r) ? 1.0 : std::max(r, 1.0);
}

// Dropping identities lets the fill scale fall on the first correction that changes something, and
// keeps an identity's auto_scale from asking for a zoom.
std::vector<RadialCorrection> without_identities(std::span<const RadialCorrection> chain) {
  std::vector<RadialCorrection> kept;
  for (const RadialCorrection &c : chain) {
    if (!c.is_identity()) kept.push_back(c);
  }
  return kept;
}

// The chain's first correction takes the fill scale, every later one 1.
std::vector<Eval> prepare(std::span<const RadialCorrection> chain, std::uint32_t w, std::uint32_t h, double scale) {
  std::vector<Eval> evals;
  evals.reserve(chain.size());
  // The scale enters once because the links compose: given to two links, 1.1 would zoom by roughly
  // 1.21.
  for (std::size_t i = 0; i < chain.size(); ++i) evals.emplace_back(chain[i], w, h, i == 0 ? scale : 1.0);
  return evals;
}

std::array<double, 2> map_through(const std::vector<Eval> &chain, double x, double y, int channel) {
  std::array<double, 2> p{x, y};
  for (const Eval &e : chain) p = e.src_pixel_ch(p[0], p[1], channel);
  return p;
}

// How far the farthest border point's source lies outside the frame; infinite
// when any source is not finite.
double border_overshoot(std::span<const RadialCorrection> chain, std::uint32_t width, std::uint32_t height,
                        double scale) {
  if (chain.empty()) return 0.0;
  const std::vector<Eval> evals = prepare(chain, width, height, scale);
  const bool per_channel = std::any_of(evals.begin(), evals.end(), [](const Eval &e) { return e.per_channel(); });
  const double w = width;
  const double h = height;
  double worst = -std::numeric_limits<double>::infinity();
  // 257 points per side, with both ends included so that the corners are tested.
  for (int t = 0; t <= 256; ++t) {
    const double u = t / 256.0;
    const std::array<std::array<double, 2>, 4> border{{{w * u, 0.0}, {w * u, h}, {0.0, h * u}, {w, h * u}}};
    for (const auto &point : border) {
      // Without per-channel planes all three channels share one source point.
      for (int ch = 0; ch < (per_channel ? 3 : 1); ++ch) {
        const auto [sx, sy] = map_through(evals, point[0], point[1], per_channel ? ch : 1);
        if (!std::isfinite(sx) || !std::isfinite(sy)) return std::numeric_limits<double>::infinity();
        // Stays negative while the sources lie strictly inside. In a frame 6000 wide, a source at
        // x = 6003.5 gives 3.5.
        worst = std::max({worst, -sx, sx - w, -sy, sy - h});
      }
    }
  }
  return worst;
}

// The sampling coordinate clamped to the edge pixels; NaN lands on the first
// so that a degenerate mapping cannot turn into an undefined integer.
float clamp_to_edge(double v, std::uint32_t size) {
  // The size must be at least 1, or the unsigned subtraction wraps; warp_scene_composed returns
  // early for an empty frame.
  const double last = static_cast<double>(size - 1);
  if (!(v > 0.0)) return 0.0F;
  return static_cast<float>(std::min(v, last));
}

struct Bilinear {
  std::size_t i00, i10, i01, i11;  // float offsets of the four neighbours
  float fx, fy;
};

// Pixel centres lie at half coordinates, hence the 0.5: a source x of 10.5 reads pixel 10 alone,
// 11.0 reads 10 and 11 equally. In the last column or row the second neighbour repeats the first.
Bilinear locate(double sx, double sy, std::uint32_t w, std::uint32_t h) {
  const float x = clamp_to_edge(sx - 0.5, w);
  const float y = clamp_to_edge(sy - 0.5, h);
  const auto x0 = static_cast<std::uint32_t>(std::floor(x));
  const auto y0 = static_cast<std::uint32_t>(std::floor(y));
  const std::uint32_t x1 = std::min(x0 + 1, w - 1);
  const std::uint32_t y1 = std::min(y0 + 1, h - 1);
  const std::size_t row0 = std::size_t{y0} * w;
  const std::size_t row1 = std::size_t{y1} * w;
  return {(row0 + x0) * 3,           (row0 + x1) * 3, (row1 + x0) * 3, (row1 + x1) * 3, x - static_cast<float>(x0),
          y - static_cast<float>(y0)};
}

float sample(const float *src, const Bilinear &b, int channel) {
  const float v00 = src[b.i00 + channel];
  const float v10 = src[b.i10 + channel];
  const float v01 = src[b.i01 + channel];
  const float v11 = src[b.i11 + channel];
  const float top = v00 + b.fx * (v10 - v00);
  const float bottom = v01 + b.fx * (v11 - v01);
  return top + b.fy * (bottom - top);
}

// Powers of 1.25, from the first to the sixth.
constexpr std::array<double, 6> kScaleLadder{1.25, 1.5625, 1.953125, 2.44140625, 3.0517578125, 3.814697265625};
// Forty halvings shrink even the widest bracket, 1 to 3.81, to about 3e-12.
constexpr int kBisectionSteps = 40;

}  // namespace

Eval::Eval(const RadialCorrection &correction, std::uint32_t width, std::uint32_t height, double scale) {
  const double w = width;
  const double h = height;
  cx_ = correction.cx * w;
  cy_ = correction.cy * h;
  radius_ = normalising_radius(correction, w, h, cx_, cy_);
  scaled_radius_ = scale * radius_;
  std::visit(Overloaded{
                 [&](const DngPlane &m) {
                   kind_ = Kind::Dng;
                   // The same plane fills the three slots, so src_pixel_ch can index by channel
                   // without a special case.
                   planes_ = {m.plane, m.plane, m.plane};
                 },
                 [&](const DngPlanes &m) {
                   kind_ = Kind::DngPlanes;
                   planes_ = m.planes;
                 },
                 [&](const PtLens &m) {
                   kind_ = Kind::PtLens;
                   k_ = {m.k1, m.k2, m.k3};
                 },
                 [&](const Poly3 &m) {
                   kind_ = Kind::Poly3;
                   k_ = {m.k1, 0.0, 0.0};
                 },
                 [&](const Poly5 &m) {
                   kind_ = Kind::Poly5;
                   k_ = {m.k1, m.k2, 0.0};
                 },
             },
             correction.model);
}

std::array<double, 2> Eval::src_pixel_ch(double px, double py, int channel) const {
  // The offset is divided by scale * radius but multiplied back by radius alone, which is what
  // zooms in. Poly3 with k1 = 0.1, radius 1000 and offset 1100 along x gives 1233 at scale 1; at
  // scale 1.1, ex is 1 and the source offset 1100.
  const double ex = (px - cx_) / scaled_radius_;
  const double ey = (py - cy_) / scaled_radius_;
  const double r2 = ex * ex + ey * ey;
  double factor = 1.0;
  switch (kind_) {
    case Kind::PtLens: {
      const double r = std::sqrt(r2);
      // The coefficients run from the highest power down: k_[0] belongs to r cubed, k_[2] to r.
      factor = 1.0 + r * (k_[2] + r * (k_[1] + k_[0] * r));
      break;
    }
    case Kind::Poly3: factor = 1.0 + k_[0] * r2; break;
    case Kind::Poly5: factor = 1.0 + r2 * (k_[0] + k_[1] * r2); break;
    case Kind::Dng:
    case Kind::DngPlanes: {
      const WarpPlane &p = planes_[static_cast<std::size_t>(channel)];
      // Beyond radius 1 the radial polynomial keeps its value at 1. Later links can get such
      // points, since an earlier one may push them outside the frame.
      const double q = std::min(r2, 1.0);
      const double ratio = p.radial[0] + q * (p.radial[1] + q * (p.radial[2] + q * p.radial[3]));
      const double kt0 = p.tangential[0];
      const double kt1 = p.tangential[1];
      return {cx_ + radius_ * (ex * ratio + 2.0 * kt0 * ex * ey + kt1 * (q + 2.0 * ex * ex)),
              cy_ + radius_ * (ey * ratio + kt0 * (q + 2.0 * ey * ey) + 2.0 * kt1 * ex * ey)};
    }
  }
  return {cx_ + ex * radius_ * factor, cy_ + ey * radius_ * factor};
}

double solve_composed_scale(std::span<const RadialCorrection> chain, std::uint32_t width, std::uint32_t height) {
  if (std::none_of(chain.begin(), chain.end(), [](const RadialCorrection &c) { return c.auto_scale; })) {
    return 1.0;
  }
  const auto fits = [&](double s) { return border_overshoot(chain, width, height, s) <= 0.0; };
  if (fits(1.0)) return 1.0;
  const auto upper = std::find_if(kScaleLadder.begin(), kScaleLadder.end(), fits);
  if (upper == kScaleLadder.end()) return 1.0;
  // The bisection keeps hi at a scale that fits and lo at one that does not, so the hi returned
  // has passed the test. If 1.1 is needed, 1.125 fits and becomes hi, then 1.0625 fails and
  // becomes lo.
  double lo = 1.0;
  double hi = *upper;
  for (int step = 0; step < kBisectionSteps; ++step) {
    const double mid = (hi + lo) * 0.5;
    if (fits(mid)) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return hi;
}

raw::SceneImage warp_scene_composed(const raw::SceneImage &scene, std::span<const RadialCorrection> chain) {
  const std::vector<RadialCorrection> kept = without_identities(chain);
  const std::uint32_t width = scene.width;
  const std::uint32_t height = scene.height;
  if (kept.empty() || width == 0 || height == 0) return scene;
  // A separate buffer is needed because a pixel may read source pixels from rows that another task
  // is working on.
  raw::SceneImage out{width, height, gpu::ImageVector<float>(scene.pixels.size())};
  const double scale = solve_composed_scale(kept, width, height);
  const std::vector<Eval> evals = prepare(kept, width, height, scale);
  const bool per_channel = std::any_of(evals.begin(), evals.end(), [](const Eval &e) { return e.per_channel(); });
  const float *src = scene.pixels.data();
  float *dst = out.pixels.data();
  tbb::parallel_for(tbb::blocked_range<std::uint32_t>(0, height), [&](const tbb::blocked_range<std::uint32_t> &rows) {
    for (std::uint32_t y = rows.begin(); y != rows.end(); ++y) {
      float *row = dst + std::size_t{y} * width * 3;
      const double py = y + 0.5;
      for (std::uint32_t x = 0; x < width; ++x) {
        const double px = x + 0.5;
        float *pixel = row + std::size_t{x} * 3;
        if (per_channel) {
          for (int ch = 0; ch < 3; ++ch) {
            const auto [sx, sy] = map_through(evals, px, py, ch);
            pixel[ch] = sample(src, locate(sx, sy, width, height), ch);
          }
        } else {
          // Without per-channel planes the channel does not affect the mapping, so one location
          // serves the three colours.
          const auto [sx, sy] = map_through(evals, px, py, 1);
          const Bilinear b = locate(sx, sy, width, height);
          for (int ch = 0; ch < 3; ++ch) pixel[ch] = sample(src, b, ch);
        }
      }
    }
  });
  return out;
}

}  // namespace vornel::lens
