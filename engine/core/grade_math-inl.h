// Vector maths of the grade kernel, compiled once per SIMD target (included
// from the kernel after hwy/foreach_target.h). Accurate to a few units in the
// last place of a float, far below the half-float precision the grade stores.

#if defined(VORNEL_CORE_GRADE_MATH_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef VORNEL_CORE_GRADE_MATH_INL_H_
#undef VORNEL_CORE_GRADE_MATH_INL_H_
#else
#define VORNEL_CORE_GRADE_MATH_INL_H_
#endif

#include <hwy/highway.h>

#include <cstdint>

HWY_BEFORE_NAMESPACE();
namespace vornel::grade::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DF = hn::ScalableTag<float>;
using VF = hn::Vec<DF>;
using DI = hn::RebindToSigned<DF>;

HWY_INLINE VF K(float value) { return hn::Set(DF(), value); }

struct Rgb {
  VF r, g, b;
};

// 2^x for x in [-126, 126] (clamped): a polynomial on the fraction, the whole
// part added to the exponent.
HWY_INLINE VF Exp2(VF x) {
  const DF d;
  const DI di;
  x = hn::Min(hn::Max(x, K(-126.0f)), K(126.0f));
  const VF whole = hn::Round(x);
  const VF f = hn::Sub(x, whole);
  VF p = K(1.535336188319500e-4f);
  p = hn::MulAdd(p, f, K(1.339887440266574e-3f));
  p = hn::MulAdd(p, f, K(9.618437357674640e-3f));
  p = hn::MulAdd(p, f, K(5.550332471162809e-2f));
  p = hn::MulAdd(p, f, K(2.402264791363012e-1f));
  p = hn::MulAdd(p, f, K(6.931472028550421e-1f));
  p = hn::MulAdd(p, f, K(1.0f));
  const auto exponent = hn::ShiftLeft<23>(hn::Add(hn::ConvertTo(di, whole), hn::Set(di, 127)));
  return hn::Mul(p, hn::BitCast(d, exponent));
}

HWY_INLINE VF Exp(VF x) { return Exp2(hn::Mul(x, K(1.44269504088896341f))); }

// log2(x) for finite x > 0 (other lanes give garbage that callers mask away).
HWY_INLINE VF Log2(VF x) {
  const DF d;
  const DI di;
  const auto bits = hn::BitCast(di, x);
  auto exponent = hn::Sub(hn::ShiftRight<23>(bits), hn::Set(di, 127));
  VF m = hn::BitCast(d, hn::Or(hn::And(bits, hn::Set(di, 0x007FFFFF)), hn::Set(di, 0x3F800000)));
  const auto big = hn::Gt(m, K(1.41421356f));
  m = hn::IfThenElse(big, hn::Mul(m, K(0.5f)), m);
  exponent = hn::IfThenElse(hn::RebindMask(di, big), hn::Add(exponent, hn::Set(di, 1)), exponent);
  const VF t = hn::Sub(m, K(1.0f));
  const VF z = hn::Mul(t, t);
  VF p = K(7.0376836292e-2f);
  p = hn::MulAdd(p, t, K(-1.1514610310e-1f));
  p = hn::MulAdd(p, t, K(1.1676998740e-1f));
  p = hn::MulAdd(p, t, K(-1.2420140846e-1f));
  p = hn::MulAdd(p, t, K(1.4249322787e-1f));
  p = hn::MulAdd(p, t, K(-1.6668057665e-1f));
  p = hn::MulAdd(p, t, K(2.0000714765e-1f));
  p = hn::MulAdd(p, t, K(-2.4999993993e-1f));
  p = hn::MulAdd(p, t, K(3.3333331174e-1f));
  VF ln = hn::Mul(hn::Mul(t, z), p);
  ln = hn::MulAdd(z, K(-0.5f), ln);
  ln = hn::Add(t, ln);
  return hn::MulAdd(ln, K(1.44269504088896341f), hn::ConvertTo(d, exponent));
}

// x^y for x > 0; 0 where x <= 0.
HWY_INLINE VF Pow(VF x, float y) {
  const VF value = Exp2(hn::Mul(Log2(x), K(y)));
  return hn::IfThenElseZero(hn::Gt(x, hn::Zero(DF())), value);
}

// sin(x). Reduction by pi and the polynomial use separate multiplies and adds,
// never fused ones, so that the noise hashes built on it come out bit for bit
// the same on every SIMD target.
HWY_INLINE VF Sin(VF x) {
  const DF d;
  const DI di;
  const VF k = hn::Round(hn::Mul(x, K(0.318309886183790672f)));
  VF r = hn::Sub(x, hn::Mul(k, K(3.140625f)));
  r = hn::Sub(r, hn::Mul(k, K(9.67502593994140625e-4f)));
  r = hn::Sub(r, hn::Mul(k, K(1.509957990978376432e-7f)));
  const VF s = hn::Mul(r, r);
  VF p = K(-2.5052108385e-8f);
  p = hn::Add(hn::Mul(p, s), K(2.7557319224e-6f));
  p = hn::Add(hn::Mul(p, s), K(-1.9841269841e-4f));
  p = hn::Add(hn::Mul(p, s), K(8.3333333333e-3f));
  p = hn::Add(hn::Mul(p, s), K(-1.6666666667e-1f));
  const VF sine = hn::Add(r, hn::Mul(hn::Mul(r, s), p));
  // An odd multiple of pi flips the sign.
  const auto odd = hn::ShiftLeft<31>(hn::ConvertTo(di, k));
  return hn::BitCast(d, hn::Xor(hn::BitCast(di, sine), odd));
}

// 1 / x to about full float precision: the processor's estimate refined by
// one Newton step, several times cheaper than a division.
HWY_INLINE VF Reciprocal(VF x) {
  const VF estimate = hn::ApproximateReciprocal(x);
  return hn::Mul(estimate, hn::NegMulAdd(x, estimate, K(2.0f)));
}

HWY_INLINE VF Fract(VF x) { return hn::Sub(x, hn::Floor(x)); }

HWY_INLINE VF Clamp01(VF x) { return hn::Min(hn::Max(x, hn::Zero(DF())), K(1.0f)); }

HWY_INLINE VF Mix(VF a, VF b, VF t) { return hn::MulAdd(hn::Sub(b, a), t, a); }

// t^2 (3 - 2t) with t = clamp((x - e0) / (e1 - e0), 0, 1), also for e0 > e1.
HWY_INLINE VF Smoothstep(float e0, float e1, VF x) {
  const VF t = Clamp01(hn::Mul(hn::Sub(x, K(e0)), K(1.0f / (e1 - e0))));
  return hn::Mul(hn::Mul(t, t), hn::NegMulAdd(K(2.0f), t, K(3.0f)));
}

// f^2 (3 - 2f), the smooth blend weight of f in 0..1.
HWY_INLINE VF Smooth01(VF f) { return hn::Mul(hn::Mul(f, f), hn::NegMulAdd(K(2.0f), f, K(3.0f))); }

HWY_INLINE VF Luma(const Rgb &c) {
  return hn::MulAdd(c.r, K(0.2126f), hn::MulAdd(c.g, K(0.7152f), hn::Mul(c.b, K(0.0722f))));
}

HWY_INLINE Rgb Sat3(const Rgb &c) { return {Clamp01(c.r), Clamp01(c.g), Clamp01(c.b)}; }

HWY_INLINE Rgb Add3(const Rgb &a, const Rgb &b) { return {hn::Add(a.r, b.r), hn::Add(a.g, b.g), hn::Add(a.b, b.b)}; }
HWY_INLINE Rgb Sub3(const Rgb &a, const Rgb &b) { return {hn::Sub(a.r, b.r), hn::Sub(a.g, b.g), hn::Sub(a.b, b.b)}; }
HWY_INLINE Rgb Scale3(const Rgb &a, VF k) { return {hn::Mul(a.r, k), hn::Mul(a.g, k), hn::Mul(a.b, k)}; }
HWY_INLINE Rgb AddAll(const Rgb &a, VF k) { return {hn::Add(a.r, k), hn::Add(a.g, k), hn::Add(a.b, k)}; }
// a + b * k
HWY_INLINE Rgb AddScaled(const Rgb &a, const Rgb &b, VF k) {
  return {hn::MulAdd(b.r, k, a.r), hn::MulAdd(b.g, k, a.g), hn::MulAdd(b.b, k, a.b)};
}
HWY_INLINE Rgb Splat(VF v) { return {v, v, v}; }
HWY_INLINE Rgb Mix3(const Rgb &a, const Rgb &b, VF t) { return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t)}; }

// Per lane, window[rel] for rel in [0, 2N): two in-register permutations
// instead of a gather.
HWY_INLINE VF WindowLookup(const float *window, hn::Vec<DI> rel) {
  const DF d;
  const DI di;
  const auto lanes = static_cast<std::int32_t>(hn::Lanes(d));
  const auto wrapped = hn::IndicesFromVec(d, hn::And(rel, hn::Set(di, lanes - 1)));
  const VF low = hn::TableLookupLanes(hn::LoadU(d, window), wrapped);
  const VF high = hn::TableLookupLanes(hn::LoadU(d, window + lanes), wrapped);
  return hn::IfThenElse(hn::RebindMask(d, hn::Lt(rel, hn::Set(di, lanes))), low, high);
}

// Targets of at least eight lanes look a 16-entry table up in registers.
constexpr bool kRegisterTables = hn::MaxLanes(DF()) >= 8;

// Per lane, table[index] for index in [0, 16).
HWY_INLINE VF Lookup16(const float (&table)[16], hn::Vec<DI> index) {
  const DF d;
  if constexpr (hn::MaxLanes(d) >= 16) {
    return hn::TableLookupLanes(hn::LoadU(d, table), hn::IndicesFromVec(d, index));
  } else {
    return WindowLookup(table, index);
  }
}

// x^y for x in [2^-15, 1] as scale[exponent + 15] * mantissa^y, the mantissa
// power a degree-5 polynomial in t = 2m - 3 over m in [1, 2): relative error
// below 2e-6, a third of the cost of Pow. `scale` holds 2^(e y) for
// e = -15 .. 0; lanes outside the range give garbage that callers mask away.
HWY_INLINE VF UnitPow(VF x, const float (&scale)[16], const float (&poly)[6]) {
  const DF d;
  const DI di;
  const auto bits = hn::BitCast(di, x);
  const auto index =
      hn::Min(hn::Max(hn::Sub(hn::ShiftRight<23>(bits), hn::Set(di, 127 - 15)), hn::Zero(di)), hn::Set(di, 15));
  const VF m = hn::BitCast(d, hn::Or(hn::And(bits, hn::Set(di, 0x007FFFFF)), hn::Set(di, 0x3F800000)));
  const VF t = hn::MulAdd(m, K(2.0f), K(-3.0f));
  VF p = K(poly[5]);
  for (int i = 4; i >= 0; --i) p = hn::MulAdd(p, t, K(poly[i]));
  return hn::Mul(p, Lookup16(scale, index));
}

// 2^(e / 2.4) and 2^(2.4 e) for e = -15 .. 0.
constexpr float kEncodeScale[16] = {0.013139007f, 0.017538469f, 0.023411049f, 0.03125f,    0.041713744f, 0.055681169f,
                                    0.074325442f, 0.099212565f, 0.13243289f,  0.17677669f, 0.23596857f,  0.31498027f,
                                    0.42044821f,  0.56123102f,  0.74915355f,  1.0f};
constexpr float kDecodeScale[16] = {1.4551915e-11f, 7.6805472e-11f, 4.053817e-10f,  2.1396174e-09f,
                                    1.1292968e-08f, 5.9604645e-08f, 3.1459521e-07f, 1.6604434e-06f,
                                    8.7638728e-06f, 4.6255998e-05f, 0.00024414062f, 0.001288582f,
                                    0.0068011764f,  0.035896823f,   0.18946457f,    1.0f};
// m^(1 / 2.4) and m^2.4 on [1, 2) in t = 2m - 3.
constexpr float kEncodePoly[6] = {1.18405223f,    0.164453134f,     -0.0159650575f,
                                  0.00280293496f, -0.000665921427f, 0.000163667355f};
constexpr float kDecodePoly[6] = {2.64617729f,   2.11694264f,     0.493963212f,
                                  0.0219507534f, -0.00112406514f, 0.0001224343f};

// sRGB encoding of c in [0, 1].
HWY_INLINE VF LinearToSrgb(VF c) {
  c = hn::Max(c, hn::Zero(DF()));
  VF power;
  if constexpr (kRegisterTables) {
    power = UnitPow(c, kEncodeScale, kEncodePoly);
  } else {
    power = Pow(c, 1.0f / 2.4f);
  }
  const VF curve = hn::MulAdd(power, K(1.055f), K(-0.055f));
  return hn::IfThenElse(hn::Lt(c, K(0.0031308f)), hn::Mul(c, K(12.92f)), curve);
}

// Linear light of an sRGB-encoded c in [0, 1].
HWY_INLINE VF SrgbToLinear(VF c) {
  c = hn::Max(c, hn::Zero(DF()));
  const VF base = hn::Mul(hn::Add(c, K(0.055f)), K(1.0f / 1.055f));
  VF curve;
  if constexpr (kRegisterTables) {
    curve = UnitPow(base, kDecodeScale, kDecodePoly);
  } else {
    curve = Pow(base, 2.4f);
  }
  return hn::IfThenElse(hn::Lt(c, K(0.04045f)), hn::Mul(c, K(1.0f / 12.92f)), curve);
}

struct Hsl {
  VF h, s, l;  // hue in 0..1
};

HWY_INLINE Hsl RgbToHsl(const Rgb &c) {
  const DF d;
  const VF mx = hn::Max(c.r, hn::Max(c.g, c.b));
  const VF mn = hn::Min(c.r, hn::Min(c.g, c.b));
  const VF l = hn::Mul(hn::Add(mx, mn), K(0.5f));
  const VF span = hn::Sub(mx, mn);
  const auto grey = hn::Eq(span, hn::Zero(d));
  const VF safe_span = hn::IfThenElse(grey, K(1.0f), span);
  const VF sum = hn::Add(mx, mn);
  const VF denominator = hn::IfThenElse(hn::Gt(l, K(0.5f)), hn::Sub(K(2.0f), sum), sum);
  const VF s = hn::Mul(span, Reciprocal(hn::IfThenElse(grey, K(1.0f), denominator)));
  const VF inv = Reciprocal(safe_span);
  const VF hue_r = hn::Add(hn::Mul(hn::Sub(c.g, c.b), inv), hn::IfThenElseZero(hn::Lt(c.g, c.b), K(6.0f)));
  const VF hue_g = hn::Add(hn::Mul(hn::Sub(c.b, c.r), inv), K(2.0f));
  const VF hue_b = hn::Add(hn::Mul(hn::Sub(c.r, c.g), inv), K(4.0f));
  const VF h = hn::IfThenElse(hn::Eq(mx, c.r), hue_r, hn::IfThenElse(hn::Eq(mx, c.g), hue_g, hue_b));
  return {hn::IfThenElseZero(hn::Not(grey), hn::Mul(h, K(1.0f / 6.0f))), hn::IfThenElseZero(hn::Not(grey), s), l};
}

HWY_INLINE VF HueToRgb(VF p, VF q, VF t) {
  t = hn::IfThenElse(hn::Lt(t, hn::Zero(DF())), hn::Add(t, K(1.0f)), t);
  t = hn::IfThenElse(hn::Gt(t, K(1.0f)), hn::Sub(t, K(1.0f)), t);
  const VF qp = hn::Sub(q, p);
  const VF rising = hn::MulAdd(hn::Mul(qp, K(6.0f)), t, p);
  const VF falling = hn::MulAdd(hn::Mul(qp, hn::Sub(K(2.0f / 3.0f), t)), K(6.0f), p);
  VF out = hn::IfThenElse(hn::Lt(t, K(2.0f / 3.0f)), falling, p);
  out = hn::IfThenElse(hn::Lt(t, K(0.5f)), q, out);
  return hn::IfThenElse(hn::Lt(t, K(1.0f / 6.0f)), rising, out);
}

HWY_INLINE Rgb HslToRgb(const Hsl &c) {
  const VF q = hn::IfThenElse(hn::Lt(c.l, K(0.5f)), hn::Mul(c.l, hn::Add(K(1.0f), c.s)),
                              hn::Sub(hn::Add(c.l, c.s), hn::Mul(c.l, c.s)));
  const VF p = hn::Sub(hn::Add(c.l, c.l), q);
  const auto grey = hn::Eq(c.s, hn::Zero(DF()));
  return {hn::IfThenElse(grey, c.l, HueToRgb(p, q, hn::Add(c.h, K(1.0f / 3.0f)))),
          hn::IfThenElse(grey, c.l, HueToRgb(p, q, c.h)),
          hn::IfThenElse(grey, c.l, HueToRgb(p, q, hn::Sub(c.h, K(1.0f / 3.0f))))};
}

// fract(sin(x * kx + y * ky) * scale), the grade's noise hash; multiplies and adds
// stay separate for the reason given at Sin.
HWY_INLINE VF Hash(VF x, VF y, float kx, float ky, float scale) {
  return Fract(hn::Mul(Sin(hn::Add(hn::Mul(x, K(kx)), hn::Mul(y, K(ky)))), K(scale)));
}

}  // namespace vornel::grade::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // VORNEL_CORE_GRADE_MATH_INL_H_
