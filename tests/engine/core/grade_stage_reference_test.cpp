// Every grade stage against a double-precision reference written from the
// stage formulas themselves, so that a wrong constant or a wrong sign in the
// kernel fails here even when every SIMD target shares it.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "grade_harness.h"

namespace vornel::grade {
namespace {

using testing::GradeHarness;
using testing::neutral_params;

constexpr double kMidGrey = 0.21404114;
constexpr double kWhiteRegion = 0.3185468;
constexpr double kBlackRegion = 0.13286833;
constexpr double kToneCentres[4] = {0.6920711, 0.34191445, 0.11953843, 0.019606648};
// White is the end farther from mid grey, so dividing a distance from mid grey by this span stays
// within 0..1 for clamped luminance: white gives 1, black about 0.27.
constexpr double kMidSpan = 1.0 - kMidGrey;  // max(MID_GREY, 1 - MID_GREY)

// Holds unclamped values. Stages may push a channel below 0 or above 1 and pass it on; `sat3` is
// applied just where a formula asks for it.
struct Rgb {
  double r = 0, g = 0, b = 0;
};

Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Rgb operator-(Rgb a, Rgb b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
Rgb operator*(Rgb a, double k) { return {a.r * k, a.g * k, a.b * k}; }
// Adds the same amount to the three channels. There is no matching minus, hence the `c + -k` form
// further down.
Rgb operator+(Rgb a, double k) { return {a.r + k, a.g + k, a.b + k}; }

double clamp01(double x) { return std::clamp(x, 0.0, 1.0); }
Rgb sat3(Rgb c) { return {clamp01(c.r), clamp01(c.g), clamp01(c.b)}; }
double luma(Rgb c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; }
double mix(double a, double b, double t) { return a + (b - a) * t; }
Rgb mix(Rgb a, Rgb b, double t) { return {mix(a.r, b.r, t), mix(a.g, b.g, t), mix(a.b, b.b, t)}; }
double fract(double x) { return x - std::floor(x); }
// Also works with the edges reversed, because both differences then change sign: smoothstep(0.2,
// 0, 0.1) is 0.5 and rises as x falls. The shadow and black weights depend on that. The edges must
// differ, since their difference is the divisor.
double smoothstep(double e0, double e1, double x) {
  const double t = clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

double srgb_to_linear(double c) {
  c = std::max(c, 0.0);
  return c < 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double linear_to_srgb(double c) {
  c = std::max(c, 0.0);
  return c < 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
}

struct Hsl {
  double h, s, l;
};

// Expects channels in 0..1 and answers a hue in 0..1, not degrees. Greys return early because the
// hue and saturation formulas divide by the channel spread.
Hsl rgb_to_hsl(Rgb c) {
  const double mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
  const double l = (mx + mn) / 2;
  if (mx == mn) return {0, 0, l};
  const double d = mx - mn;
  const double s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
  double h;
  if (mx == c.r) {
    // The 6 keeps the hue from going negative between magenta and red: for (1, 0, 0.5) it is -0.5
    // + 6 = 5.5, so the hue becomes 0.917.
    h = (c.g - c.b) / d + (c.g < c.b ? 6 : 0);
  } else if (mx == c.g) {
    h = (c.b - c.r) / d + 2;
  } else {
    h = (c.r - c.g) / d + 4;
  }
  return {h / 6, s, l};
}

double hue2rgb(double p, double q, double t) {
  // One wrap in either direction is enough, since callers pass a hue in 0..1 shifted by at most a
  // third.
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0 / 6) return p + (q - p) * 6 * t;
  if (t < 0.5) return q;
  if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
  return p;
}

Rgb hsl_to_rgb(Hsl c) {
  if (c.s == 0) return {c.l, c.l, c.l};
  // p and q are the lowest and highest channel values. For hue 0, saturation 1 and lightness 0.5,
  // q is 1 and p is 0, which gives pure red.
  const double q = c.l < 0.5 ? c.l * (1 + c.s) : c.l + c.s - c.l * c.s;
  const double p = 2 * c.l - q;
  return {hue2rgb(p, q, c.h + 1.0 / 3), hue2rgb(p, q, c.h), hue2rgb(p, q, c.h - 1.0 / 3)};
}

// Weight 1 at the band's centre, falling to 0 at the neighbouring centres. Hue 345 against the
// band centred on 0 has a distance of -15 after the wrap and a span of 60, giving 0.844; the band
// centred on 300 gets the remaining 0.156.
double band_w(double h, double previous, double centre, double next) {
  double d = h - centre;
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  const double span = d < 0 ? centre - previous : next - centre;
  return 1 - smoothstep(0, span, std::abs(d));
}

// The noise hashes turn the last bit of their argument into a different
// value, so the argument is formed in single precision as the shader forms
// it; `near_wrap` is raised when the answer lies so close to a wrap of fract
// that a single-precision sine could land on its other side. That margin
// grows with the argument, so the cases keep the noise lattice small.
struct Hashing {
  // Raised and never lowered, so one uncertain hash marks the whole value. A new set per pixel
  // keeps that mark from spreading to other pixels.
  bool near_wrap = false;
  double hash(double x, double y, float kx, float ky, double scale) {
    const float argument = static_cast<float>(x) * kx + static_cast<float>(y) * ky;
    const double value = fract(std::sin(static_cast<double>(argument)) * scale);
    // Single-precision sine loses about 1e-6 of its argument per thousand,
    // which the hash's scale multiplies by 4e4: beyond a few thousand the
    // answer is no longer known to two decimals.
    if (value < 0.01 || value > 0.99 || std::fabs(argument) > 2000.0f) near_wrap = true;
    return value;
  }
  // Blends the hashes of the four surrounding lattice points with smoothed weights, so the noise
  // has no creases at cell borders and equals the hash itself on a lattice point.
  double vnoise(double px, double py) {
    const double ix = std::floor(px), iy = std::floor(py);
    const double fx = px - ix, fy = py - iy;
    const double wx = fx * fx * (3 - 2 * fx), wy = fy * fy * (3 - 2 * fy);
    const auto h = [&](double x, double y) { return hash(x, y, 12.9898f, 78.233f, 43758.5453); };
    return mix(mix(h(ix, iy), h(ix + 1, iy), wx), mix(h(ix, iy + 1), h(ix + 1, iy + 1), wx), wy);
  }
  double fbm(double px, double py) {
    double sum = 0, amplitudes = 0, amplitude = 0.5, frequency = 1;
    for (int octave = 0; octave < 3; ++octave) {
      sum += amplitude * vnoise(px * frequency, py * frequency);
      amplitudes += amplitude;
      amplitude *= 0.5;
      frequency *= 2.03;
    }
    // The amplitudes 0.5, 0.25 and 0.125 add up to 0.875; dividing by their sum brings the result
    // back to 0..1, so the grain stage can centre it by subtracting 0.5.
    return sum / amplitudes;
  }
};

// A small linear RGBA source as the grade reads it (half floats).
struct Patch {
  std::uint32_t width = 0, height = 0;
  std::vector<float> rgba;

  // Coordinates are signed so that a tap left of or above the patch clamps to texel 0 instead of
  // wrapping to a huge index. The trip through half floats gives the reference the same rounded
  // source values as the kernel.
  Rgb texel(std::int64_t x, std::int64_t y) const {
    x = std::clamp<std::int64_t>(x, 0, width - 1);
    y = std::clamp<std::int64_t>(y, 0, height - 1);
    const float *p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    return {half_to_float(float_to_half(p[0])), half_to_float(float_to_half(p[1])), half_to_float(float_to_half(p[2]))};
  }
  // The clamp-to-edge linear sampler at texel position (tx, ty), where
  // integer positions are texel centres.
  Rgb at(double tx, double ty) const {
    // Floor, not truncation, so that the fraction stays in 0..1 left of the patch: -0.3 becomes
    // texel -1 with fraction 0.7.
    const double x0 = std::floor(tx), y0 = std::floor(ty);
    const double fx = tx - x0, fy = ty - y0;
    const auto ix = static_cast<std::int64_t>(x0), iy = static_cast<std::int64_t>(y0);
    const Rgb top = mix(texel(ix, iy), texel(ix + 1, iy), fx);
    const Rgb bottom = mix(texel(ix, iy + 1), texel(ix + 1, iy + 1), fx);
    return mix(top, bottom, fy);
  }
  // The sampler at uv.
  Rgb uv(double u, double v) const { return at(u * width - 0.5, v * height - 0.5); }
};

struct Reference {
  Rgb srgb;
  // Per channel: false where a noise hash sat too near a wrap to be sure of.
  std::array<bool, 3> comparable{true, true, true};
};

// fs_main for the pixel (x, y) of an 8-bit-style source (no scene balance).
Reference reference_pixel(const Patch &src, const RenderParams &p, bool base_curve, std::uint32_t x, std::uint32_t y) {
  // The stages run in a fixed order, each changing `c` for the next. Neighbour taps read the
  // untouched source, so a detail stage compares an already altered `c` with unaltered
  // surroundings. Reordering stages therefore changes the result once more than one is active.
  std::array<Hashing, 3> hashing;  // per channel
  const double tx = 1.0 / src.width, ty = 1.0 / src.height;
  const double u = (x + 0.5) * tx, v = (y + 0.5) * ty;
  // A tap `ox`, `oy` texels from the pixel.
  const auto tap = [&](double ox, double oy) { return src.at(x + ox, y + oy); };

  // 1. Aberration.
  Rgb c = tap(0, 0);
  if (p.aberration > 0) {
    // The offset grows with the distance from the centre. Red is sampled nearer the centre, blue
    // farther out, and green stays put. At 0.05 the first column of a 12-wide patch shifts by
    // about 0.275 texels.
    const double offu = (u - 0.5) * p.aberration, offv = (v - 0.5) * p.aberration;
    c.r = src.uv(u - offu, v - offv).r;
    c.b = src.uv(u + offu, v + offv).b;
  }
  // 2. Luminance noise reduction.
  if (p.luminance_nr > 0) {
    const double sigma = 0.045 + 0.22 * p.luminance_nr;
    const double k = 1 / (2 * sigma * sigma);
    const double cl = luma(c);
    const double r = 1 + p.luminance_nr;
    Rgb sum = c;
    double weights = 1;
    for (auto [ox, oy] :
         std::array<std::pair<int, int>, 8>{{{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}}) {
      const Rgb s = tap(ox * r, oy * r);
      // Neighbours count less the more their luminance differs from the pixel's, which protects
      // edges. A setting of 0.7 gives a sigma of 0.199 and taps 1.7 texels apart.
      const double w = std::exp(-std::pow(luma(s) - cl, 2) * k);
      sum = sum + s * w;
      weights += w;
    }
    // The luminance weights sum to 1, so adding one amount to the three channels moves luminance
    // by exactly that amount and leaves the colour differences alone.
    c = c + (luma(sum * (1 / weights)) - cl) * p.luminance_nr;
  }
  // 3. Colour noise reduction.
  if (p.color_nr > 0) {
    Rgb box = c;
    for (auto [ox, oy] :
         std::array<std::pair<int, int>, 8>{{{-1, -1}, {1, -1}, {-1, 1}, {1, 1}, {0, -1}, {0, 1}, {-1, 0}, {1, 0}}})
      box = box + tap(ox * 1.5, oy * 1.5);
    box = box * (1.0 / 9);
    // Takes the colour of the blurred box but puts back the pixel's own luminance, so detail in
    // brightness survives.
    const Rgb smoothed = (box + -luma(box)) + luma(c);
    c = mix(c, smoothed, p.color_nr);
  }
  // 4. Dehaze.
  if (p.dehaze != 0) {
    const double slope = 1 + 0.35 * p.dehaze;
    // At 0.8 the slope is 1.28 and mid grey drops by 0.024; negative amounts flatten and lift
    // instead. The same slope then scales saturation, where a factor above 1 pushes colours away
    // from grey.
    c = (c + -kMidGrey) * slope + (kMidGrey - 0.03 * p.dehaze);
    const double l = luma(sat3(c));
    c = mix(Rgb{l, l, l}, c, slope);
  }
  // 5. Sharpening.
  if (p.sharpness > 0) {
    const double sr = p.sharpen_radius;
    const Rgb sx1 = tap(sr, 0), sx0 = tap(-sr, 0), sy1 = tap(0, sr), sy0 = tap(0, -sr);
    const Rgb blur = (sx1 + sx0 + sy1 + sy0) * 0.25;
    double amount = 4 * p.sharpness;
    if (p.sharpen_masking > 0) {
      const double gx = luma(sx1 - sx0), gy = luma(sy1 - sy0);
      // Masking fades sharpening out where the gradient is weak: at 0.7 a flat area keeps 0.3 of
      // the amount, while a strong edge keeps it whole.
      amount *= mix(1, smoothstep(0.03, 0.18, std::sqrt(gx * gx + gy * gy)), p.sharpen_masking);
    }
    c = c + (c - blur) * amount;
  }
  // 6. Texture.
  if (p.texture_amt != 0) {
    const Rgb mean = (tap(2.5, 0) + tap(-2.5, 0) + tap(0, 2.5) + tap(0, -2.5)) * 0.25;
    c = c + (c - mean) * (p.texture_amt * 2);
  }
  // 7. Clarity.
  if (p.clarity != 0) {
    const Rgb mean = (tap(4, 0) + tap(-4, 0) + tap(0, 4) + tap(0, -4)) * 0.25;
    // Strongest at mid grey, zero at white and about 0.73 at black, so clarity leaves bright
    // highlights alone.
    const double w = clamp01(1 - std::abs(luma(sat3(c)) - kMidGrey) / kMidSpan);
    c = c + (c - mean) * (p.clarity * 1.2 * w);
  }
  // 8. Exposure and white balance; positive tint moves toward magenta, as
  // the RAW white balance's tint does.
  c = c * (1 + p.exposure);
  c.r *= 1 + p.temperature;
  c.b *= 1 - p.temperature;
  c.g *= 1 - p.tint;
  // 9, 10. Shadows and highlights, whites and blacks, from one luminance.
  const double region_luma = luma(sat3(c));
  // The shadow weight has its edges reversed and grows toward black, while the highlight weight
  // grows toward white; both are 0 at mid grey. At luminance 0.107 the shadow weight is about 0.5,
  // so 0.2 of shadows adds 0.1.
  c = c + (p.shadows * smoothstep(kMidGrey, 0, region_luma) + p.highlights * smoothstep(kMidGrey, 1, region_luma));
  c = c + (p.whites * smoothstep(kWhiteRegion, 1, region_luma) + p.blacks * smoothstep(kBlackRegion, 0, region_luma));
  // 11. Parametric tone curve.
  {
    const double lp = luma(sat3(c));
    // The order must match `kToneCentres`, which runs from bright to dark. The bells overlap: at
    // the centre of the lights, the darks still count with about 0.14.
    const double amounts[4] = {p.tone_highlights, p.tone_lights, p.tone_darks, p.tone_shadows};
    double lift = 0;
    for (int region = 0; region < 4; ++region) {
      const double t = (lp - kToneCentres[region]) / 0.16;
      lift += amounts[region] * std::exp(-t * t);
    }
    c = c + lift;
  }
  // 12. Contrast; 13. push/pull.
  c = (c + -kMidGrey) * (1 + p.contrast) + kMidGrey;
  // Pivots on mid grey as contrast does, so that value stays fixed. A push of 2 multiplies
  // distances from it by 1.41, a pull of -1.5 by 0.77.
  c = (c + -kMidGrey) * std::exp2(0.25 * p.push_pull) + kMidGrey;
  // 14. Monochrome.
  {
    const double l = luma(sat3(c));
    c = mix(c, Rgb{l, l, l}, p.monochrome);
  }
  // 15. HSL round trip.
  {
    // HSL needs channels in 0..1, so brighter colours are divided by their largest channel and
    // multiplied back after the round trip; clipping them would lose highlights. The floor of 1
    // leaves ordinary colours unscaled.
    const double peak = std::max({c.r, c.g, c.b, 1.0});
    const Rgb unit = sat3(c * (1 / peak));
    Hsl hsl = rgb_to_hsl({linear_to_srgb(unit.r), linear_to_srgb(unit.g), linear_to_srgb(unit.b)});
    const double hd = hsl.h * 360;
    double dr = std::abs(hd);
    dr = std::min(dr, 360 - dr);
    // The three weights add up to 1 and overlap between primaries: hue 60 counts half as red and
    // half as green. Just red needs a wrapped distance, because it sits at 0.
    const double wr = std::max(0.0, 1 - dr / 120), wg = std::max(0.0, 1 - std::abs(hd - 120) / 120),
                 wb = std::max(0.0, 1 - std::abs(hd - 240) / 120);
    hsl.h = fract(hsl.h + (wr * p.cal_red_hue + wg * p.cal_green_hue + wb * p.cal_blue_hue) / 360);
    hsl.s = clamp01(hsl.s * (1 + wr * p.cal_red_sat + wg * p.cal_green_sat + wb * p.cal_blue_sat));
    // Read after calibration, so the mixer's bands see the calibrated hue. The gate fades the
    // lightness change for nearly grey pixels, whose hue means little: at saturation 0.05 it is
    // 0.5.
    const double hm = hsl.h * 360;
    const double gate = smoothstep(0, 0.1, hsl.s);
    // Previous, centre and next hue in degrees. The outer bands use -60 and 360 in place of 300
    // and 0, so both spans stay positive.
    constexpr double kBands[8][3] = {{-60, 0, 30},    {0, 30, 60},     {30, 60, 120},   {60, 120, 180},
                                     {120, 180, 240}, {180, 240, 270}, {240, 270, 300}, {270, 300, 360}};
    double h = 0, s = 0, lm = 0;
    for (int k = 0; k < 8; ++k) {
      const double w = band_w(hm, kBands[k][0], kBands[k][1], kBands[k][2]);
      h += w * p.hsl_hue[k];
      s += w * p.hsl_sat[k];
      lm += w * p.hsl_lum[k];
    }
    hsl.h = fract(hsl.h + h / 360);
    hsl.s = clamp01(hsl.s * (1 + s));
    hsl.l = clamp01(hsl.l + lm * 0.25 * gate);
    hsl.h = fract(hsl.h + p.hue);
    double sat = hsl.s * p.sat_mul;
    // Covers a share of the distance to full saturation, so dull colours gain more: with 0.3, a
    // saturation of 0.2 rises to 0.44 but 0.8 just to 0.86. Negative vibrance can go below 0,
    // hence the clamp after it.
    sat = sat + p.vibrance * (1 - sat);
    hsl.s = clamp01(sat);
    const Rgb back = hsl_to_rgb(hsl);
    c = Rgb{srgb_to_linear(back.r), srgb_to_linear(back.g), srgb_to_linear(back.b)} * peak;
  }
  // 16. Colour grading wheels.
  {
    const double l = luma(sat3(c));
    const double b = clamp01(l + 0.5 * p.split_balance);
    const double mw = clamp01(1 - (std::abs(l - kMidGrey) / kMidSpan) * (1 - 0.5 * p.split_blend));
    // A fully saturated colour shifted to -0.5..0.5, so a wheel lowers some channels as it raises
    // others: hue 0 gives (0.5, -0.5, -0.5).
    const auto tint = [](double hue) { return hsl_to_rgb({hue / 360, 1, 0.5}) + -0.5; };
    c = c + tint(p.shadow_hue) * (p.shadow_sat * (1 - b)) + tint(p.mid_hue) * (p.mid_sat * mw) +
        tint(p.highlight_hue) * (p.highlight_sat * b) + tint(p.global_hue) * p.global_sat;
    c = c + (p.shadow_lum * (1 - b) + p.mid_lum * mw + p.highlight_lum * b + p.global_lum);
  }
  // 17. Vignette.
  {
    const double vx = std::abs(u - 0.5) * 2, vy = std::abs(v - 0.5) * 2;
    // Mixes a square distance with a round one scaled to reach 1 in the corners too. The middle of
    // a side is at 1 in the square form and about 0.71 in the round one.
    const double d = mix(std::max(vx, vy), std::sqrt(vx * vx + vy * vy) * 0.70710678, p.vignette_roundness);
    const double h = 0.5 * p.vignette_feather;
    c = c * (1 - p.vignette * smoothstep(p.vignette_midpoint - h, p.vignette_midpoint + h, d));
  }
  const double aspect = ty > 0 ? (1 / tx) / (1 / ty) : 1;  // width / height
  // 18. Halation: taps 0.018 of the frame height away, read from the source.
  if (p.halation > 0) {
    const double r = 0.018 * src.height;  // in texels, along both axes
    const double q = 0.70710678;
    double glow = 0;
    for (auto [ox, oy] : std::array<std::pair<double, double>, 8>{
             {{r, 0}, {-r, 0}, {0, r}, {0, -r}, {r * q, r * q}, {-r * q, r * q}, {r * q, -r * q}, {-r * q, -r * q}}})
      glow += std::max(luma(sat3(tap(ox, oy))) - kWhiteRegion, 0.0);
    glow /= 8;
    // Glow fills the room left below white, so a channel already at 1 gains nothing, and red gets
    // the largest share.
    const Rgb room = Rgb{1, 1, 1} - sat3(c);
    const double amount = glow * p.halation * 1.5;
    c = c + Rgb{room.r * amount, room.g * amount * 0.28, room.b * amount * 0.12};
  }
  // 19. Film grain.
  if (p.grain > 0) {
    // Sizes below 1 count as 1. The size of 400 used by the grain case gives a scale of 2.75 and
    // small noise coordinates; at size 1 it would be 1100, and most hashes would exceed the
    // argument limit in `Hashing`.
    const double scale = 1100.0 / std::max<double>(p.grain_size, 1);
    const double px = u * aspect * scale, py = v * scale;
    // Full strength at mid grey, about 0.65 at black; white would come out at -0.3 and is held at
    // 0.15.
    const double w = std::clamp(1 - (std::abs(luma(sat3(c)) - kMidGrey) / kMidSpan) * 1.3, 0.15, 1.0);
    const Rgb n{hashing[0].fbm(px, py) - 0.5, hashing[1].fbm(px + 37, py + 17) - 0.5,
                hashing[2].fbm(px - 23, py + 53) - 0.5};
    c = c + n * (p.grain * w * 2.4);
  }
  // 20. Chroma noise.
  if (p.chroma_noise > 0) {
    // Pixels in a square of `grain_size` share one noise value: at size 2, columns 0 and 1 fall in
    // cell 0 and column 2 starts cell 1.
    const double cx = std::floor((x + 0.5) / std::max<double>(p.grain_size, 1));
    const double cy = std::floor((y + 0.5) / std::max<double>(p.grain_size, 1));
    const Rgb n{hashing[0].hash(cx, cy, 12.9898f, 78.233f, 43758.5453),
                hashing[1].hash(cx, cy, 39.3468f, 11.135f, 24634.6345),
                hashing[2].hash(cx, cy, 73.156f, 52.235f, 18465.2354)};
    c = c + (n + -0.5) * p.chroma_noise;
  }
  // 21. RAW baseline render.
  if (base_curve) {
    const auto curve = [](double x) {
      x = std::max(x, 0.0);
      double s = 0.18 * std::pow(x / 0.18, 1.10);
      // The shoulder joins at 0.85 with the same slope and approaches 1 without reaching it. An
      // input of 1 gives 1.187 before the shoulder and about 0.984 after it.
      if (s > 0.85) s = 0.85 + 0.15 * (1 - std::exp(-(s - 0.85) / 0.15));
      return s;
    };
    c = {curve(c.r), curve(c.g), curve(c.b)};
  }
  // 22. Output.
  const Rgb out = sat3(c);
  return {{linear_to_srgb(out.r), linear_to_srgb(out.g), linear_to_srgb(out.b)},
          {!hashing[0].near_wrap, !hashing[1].near_wrap, !hashing[2].near_wrap}};
}

// A 12 x 10 patch of smooth gradients with a few sharp edges and values
// above white, so that every stage has something to move.
Patch test_patch() {
  Patch patch{12, 10, {}};
  for (std::uint32_t y = 0; y < patch.height; ++y) {
    for (std::uint32_t x = 0; x < patch.width; ++x) {
      const double fx = x / 11.0, fy = y / 9.0;
      float r = static_cast<float>(0.03 + 0.9 * fx * fx);
      float g = static_cast<float>(0.05 + 0.6 * fy);
      float b = static_cast<float>(0.4 * (1 - fx) + 0.3 * fy * fx);
      if ((x / 3 + y / 3) % 2 == 0) g *= 0.6f;  // checker edges for the detail stages
      // Comes after the checker step, which would otherwise darken green and tint the highlight.
      if (x == 9 && y == 2) r = g = b = 1.4f;   // a highlight for halation
      patch.rgba.insert(patch.rgba.end(), {r, g, b, 1.0f});
    }
  }
  return patch;
}

struct StageCase {
  std::string stage;
  std::function<void(RenderParams &)> set;
  bool base_curve = false;
};

// Output texels are half floats; the rest is single-precision rounding in
// the kernel's own approximations of exp, pow and sine.
constexpr double kTolerance = 2.5e-3;

TEST(GradeStageReference, EachStageMatchesItsFormula) {
  // One stage per case on top of neutral parameters, so a failure names the stage at fault. The
  // last case raises exposure to bring the brightest values onto the shoulder of the render curve.
  const StageCase cases[] = {
      {"aberration", [](RenderParams &p) { p.aberration = 0.05f; }},
      {"luminance noise reduction", [](RenderParams &p) { p.luminance_nr = 0.7f; }},
      {"colour noise reduction", [](RenderParams &p) { p.color_nr = 0.8f; }},
      {"dehaze up", [](RenderParams &p) { p.dehaze = 0.8f; }},
      {"dehaze down", [](RenderParams &p) { p.dehaze = -0.6f; }},
      {"sharpening", [](RenderParams &p) { p.sharpness = 0.5f, p.sharpen_radius = 1.5f; }},
      {"sharpening on edges",
       [](RenderParams &p) { p.sharpness = 0.5f, p.sharpen_radius = 1.0f, p.sharpen_masking = 0.7f; }},
      {"texture", [](RenderParams &p) { p.texture_amt = 0.4f; }},
      {"clarity", [](RenderParams &p) { p.clarity = 0.5f; }},
      {"exposure and white balance", [](RenderParams &p) { p.exposure = 0.3f, p.temperature = 0.08f, p.tint = 0.06f; }},
      {"shadows and highlights", [](RenderParams &p) { p.shadows = 0.2f, p.highlights = -0.15f; }},
      {"whites and blacks", [](RenderParams &p) { p.whites = 0.15f, p.blacks = -0.1f; }},
      {"tone curve",
       [](RenderParams &p) {
         p.tone_highlights = 0.1f, p.tone_lights = -0.08f, p.tone_darks = 0.07f, p.tone_shadows = 0.05f;
       }},
      {"contrast", [](RenderParams &p) { p.contrast = 0.4f; }},
      {"push", [](RenderParams &p) { p.push_pull = 2.0f; }},
      {"pull", [](RenderParams &p) { p.push_pull = -1.5f; }},
      {"monochrome", [](RenderParams &p) { p.monochrome = 0.7f; }},
      {"calibration",
       [](RenderParams &p) {
         p.cal_red_hue = 20, p.cal_red_sat = 0.3f, p.cal_green_hue = -15, p.cal_green_sat = -0.2f, p.cal_blue_hue = 10,
         p.cal_blue_sat = 0.4f;
       }},
      {"colour mixer",
       [](RenderParams &p) {
         p.hsl_hue = {15, -10, 8, -20, 12, -9, 6, 14};
         p.hsl_sat = {0.3f, -0.2f, 0.25f, -0.3f, 0.2f, 0.35f, -0.25f, 0.1f};
         p.hsl_lum = {0.2f, -0.3f, 0.25f, -0.2f, 0.15f, -0.25f, 0.3f, 0.2f};
       }},
      {"hue, saturation and vibrance", [](RenderParams &p) { p.hue = 0.1f, p.sat_mul = 1.4f, p.vibrance = 0.3f; }},
      {"negative vibrance", [](RenderParams &p) { p.vibrance = -0.4f; }},
      {"colour wheels",
       [](RenderParams &p) {
         p.shadow_hue = 200, p.shadow_sat = 0.3f, p.shadow_lum = -0.04f, p.mid_hue = 100, p.mid_sat = 0.2f,
         p.mid_lum = 0.05f, p.highlight_hue = 40, p.highlight_sat = 0.25f, p.highlight_lum = 0.03f;
         p.global_hue = 300, p.global_sat = 0.1f, p.global_lum = -0.02f, p.split_balance = 0.3f, p.split_blend = 0.6f;
       }},
      {"vignette square",
       [](RenderParams &p) {
         p.vignette = 0.5f, p.vignette_midpoint = 0.4f, p.vignette_feather = 0.6f, p.vignette_roundness = 0.0f;
       }},
      {"vignette round", [](RenderParams &p) { p.vignette = -0.4f, p.vignette_roundness = 1.0f; }},
      {"halation", [](RenderParams &p) { p.halation = 0.8f; }},
      {"grain", [](RenderParams &p) { p.grain = 0.1f, p.grain_size = 400.0f; }},
      {"chroma noise", [](RenderParams &p) { p.chroma_noise = 0.2f, p.grain_size = 2.0f; }},
      {"baseline render curve", [](RenderParams &p) { p.exposure = 0.8f; }, true},
  };
  const Patch patch = test_patch();
  for (const StageCase &c : cases) {
    SCOPED_TRACE(c.stage);
    RenderParams params = neutral_params();
    c.set(params);
    GradeHarness h;
    // A scene source switches the base curve on and takes RGB, so alpha is dropped; no matrix is
    // set, in line with the reference.
    if (c.base_curve) {
      std::vector<float> rgb;
      for (std::size_t i = 0; i < patch.rgba.size(); i += 4)
        rgb.insert(rgb.end(), {patch.rgba[i], patch.rgba[i + 1], patch.rgba[i + 2]});
      h.install_scene(patch.width, patch.height, rgb);
    } else {
      h.install_linear(patch.width, patch.height, patch.rgba);
    }
    const std::vector<float> out = h.graded(params);
    ASSERT_EQ(out.size(), std::size_t{patch.width} * patch.height * 3);
    // Counts the values really compared, so a case cannot pass by skipping nearly everything: more
    // than 90 of the patch's 360 are required.
    int compared = 0;
    for (std::uint32_t y = 0; y < patch.height; ++y) {
      for (std::uint32_t x = 0; x < patch.width; ++x) {
        const Reference expected = reference_pixel(patch, params, c.base_curve, x, y);
        const float *got = &out[(std::size_t{y} * patch.width + x) * 3];
        const double want[3] = {expected.srgb.r, expected.srgb.g, expected.srgb.b};
        for (int channel = 0; channel < 3; ++channel) {
          if (!expected.comparable[channel]) continue;
          ++compared;
          EXPECT_NEAR(got[channel], want[channel], kTolerance) << "channel " << channel << " at " << x << "," << y;
        }
      }
    }
    // Only values whose noise hash sits on a wrap are left out, never most.
    EXPECT_GT(compared, static_cast<int>(patch.width * patch.height * 3) / 4);
  }
}

}  // namespace
}  // namespace vornel::grade
