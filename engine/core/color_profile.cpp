/*
 * Makes ICC profiles with Little CMS and checks those handed in by callers. Library handles live
 * only within a call: a profile is opened or created, queried or serialised, then closed by its
 * unique_ptr, so a ColorProfile carries plain bytes. A failure while building a built-in profile
 * aborts the process, whereas caller data that will not open comes back as a ColorError. Built-in
 * bytes are made once, on first use, in function-local statics.
 */
#include "core/color_profile.h"

#include <lcms2.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace vornel::color {
namespace {

struct ProfileCloser {
  void operator()(void *profile) const { cmsCloseProfile(profile); }
};
using ProfileHandle = std::unique_ptr<void, ProfileCloser>;

struct CurveFreer {
  void operator()(cmsToneCurve *curve) const { cmsFreeToneCurve(curve); }
};
using CurveHandle = std::unique_ptr<cmsToneCurve, CurveFreer>;

// Returns a null handle both for empty input and for bytes the library refuses, so callers need a
// single test.
ProfileHandle open_profile(const IccBytes &icc) {
  if (icc.empty()) return nullptr;
  return ProfileHandle(cmsOpenProfileFromMemTHR(nullptr, icc.data(), static_cast<cmsUInt32Number>(icc.size())));
}

// Built-in profiles come from fixed values; Little CMS refusing them means the
// build is broken, so there is no error to hand anyone.
[[noreturn]] void builtin_profile_failed() { std::abort(); }

IccBytes serialise(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  // Without a buffer this call only reports the size needed. The second call writes the bytes, and
  // the resize then keeps the length that call reports.
  if (!cmsSaveProfileToMem(profile, nullptr, &size)) builtin_profile_failed();
  IccBytes bytes(size);
  if (!cmsSaveProfileToMem(profile, bytes.data(), &size)) builtin_profile_failed();
  bytes.resize(size);
  return bytes;
}

CurveHandle make_curve(ToneCurve curve) {
  if (curve.kind == ToneCurve::Kind::SrgbParametric) {
    // Type 4 takes g, a, b, c, d and gives (a·x + b)^g from d upwards and c·x below it. At x = 1
    // the base is (1 + 0.055) / 1.055 = 1, so white stays 1. The curve's own gamma field is not
    // read for this kind.
    const cmsFloat64Number params[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    return CurveHandle(cmsBuildParametricToneCurve(nullptr, 4, params));
  }
  return CurveHandle(cmsBuildGamma(nullptr, curve.gamma));
}

struct MluFreer {
  void operator()(cmsMLU *mlu) const { cmsMLUfree(mlu); }
};
using MluHandle = std::unique_ptr<cmsMLU, MluFreer>;

// Little CMS describes every RGB profile it builds as "RGB built-in"; other
// programs name an embedded profile by this tag, so each says what it is.
void describe(cmsHPROFILE profile, const std::string &description) {
  MluHandle text(cmsMLUalloc(nullptr, 1));
  if (!text || !cmsMLUsetASCII(text.get(), "en", "US", description.c_str()) ||
      !cmsWriteTag(profile, cmsSigProfileDescriptionTag, text.get()))
    builtin_profile_failed();
}

IccBytes build_rgb_icc_with_version(const std::string &description, Chromaticity white, const RgbPrimaries &primaries,
                                    ToneCurve tone, std::optional<double> version) {
  // Declared before the profile so that it is destroyed after it; all three channels share this
  // one curve.
  CurveHandle curve = make_curve(tone);
  if (!curve) builtin_profile_failed();
  const cmsCIExyY white_xyy{white.x, white.y, 1.0};
  const cmsCIExyYTRIPLE xyy{{primaries.red.x, primaries.red.y, 1.0},
                            {primaries.green.x, primaries.green.y, 1.0},
                            {primaries.blue.x, primaries.blue.y, 1.0}};
  cmsToneCurve *curves[3] = {curve.get(), curve.get(), curve.get()};
  ProfileHandle profile(cmsCreateRGBProfileTHR(nullptr, &white_xyy, &xyy, curves));
  if (!profile) builtin_profile_failed();
  describe(profile.get(), description);
  // The version is part of the profile header, so it has to be set before serialising. Without
  // one, the library's default stands.
  if (version) cmsSetProfileVersion(profile.get(), *version);
  return serialise(profile.get());
}

constexpr Chromaticity kD65{0.3127, 0.329};
constexpr Chromaticity kD50{0.3457, 0.3585};

}  // namespace

IccBytes build_rgb_icc(const std::string &description, Chromaticity white, const RgbPrimaries &primaries,
                       ToneCurve curve) {
  return build_rgb_icc_with_version(description, white, primaries, curve, std::nullopt);
}

const IccBytes &srgb_icc_profile() {
  static const IccBytes bytes = [] {
    ProfileHandle profile(cmsCreate_sRGBProfileTHR(nullptr));
    if (!profile) builtin_profile_failed();
    return serialise(profile.get());
  }();
  return bytes;
}

// Compares everything except the creation time and the id, since the time differs between runs and
// would make an otherwise identical profile look foreign.
bool is_builtin_srgb(const IccBytes &icc) {
  // ICC header fields: bytes 24–35 hold the creation time, 84–99 the id.
  constexpr std::size_t kTimeBegin = 24, kTimeEnd = 36, kIdBegin = 84, kIdEnd = 100;
  const IccBytes &own = srgb_icc_profile();
  // Equal sizes make the same offsets valid in both arrays, and the 100-byte minimum keeps the
  // fixed header ranges inside them.
  if (icc.size() != own.size() || own.size() < kIdEnd) return false;
  const auto equal = [&](std::size_t begin, std::size_t end) {
    return std::equal(icc.begin() + begin, icc.begin() + end, own.begin() + begin);
  };
  return equal(0, kTimeBegin) && equal(kTimeEnd, kIdBegin) && equal(kIdEnd, own.size());
}

Expected<ColorProfile, ColorError> ColorProfile::from_icc(std::string name, IccBytes icc) {
  if (icc.empty()) return ColorError::empty();
  // The profile is opened only as a test and closed at once; the bytes are stored as given. Any
  // colour space passes here, so a caller that needs RGB has to ask profile_space.
  if (!open_profile(icc)) return ColorError::invalid();
  return ColorProfile{std::move(name), std::move(icc)};
}

ColorProfile ColorProfile::srgb() { return {"sRGB", srgb_icc_profile()}; }

ColorProfile ColorProfile::display_p3() {
  static const IccBytes bytes = build_rgb_icc("Display P3", kD65, {{0.68, 0.32}, {0.265, 0.69}, {0.15, 0.06}},
                                              {ToneCurve::Kind::SrgbParametric, 2.4});
  return {"Display P3", bytes};
}

ColorProfile ColorProfile::adobe_rgb() {
  // The gamma 563/256 is exactly 2.19921875. This is the one built-in profile that sets its own
  // ICC version.
  static const IccBytes bytes = build_rgb_icc_with_version(
      "Adobe RGB", kD65, {{0.64, 0.33}, {0.21, 0.71}, {0.15, 0.06}}, {ToneCurve::Kind::Gamma, 563.0 / 256.0}, 2.1);
  return {"Adobe RGB", bytes};
}

ColorProfile ColorProfile::prophoto_rgb() {
  static const IccBytes bytes = build_rgb_icc(
      "ProPhoto RGB", kD50, {{0.7347, 0.2653}, {0.1596, 0.8404}, {0.0366, 0.0001}}, {ToneCurve::Kind::Gamma, 1.8});
  return {"ProPhoto RGB", bytes};
}

// Opens the bytes again on each call. A profile that is empty or does not open counts as Other, so
// that result does not prove the profile is readable.
ProfileSpace profile_space(const ColorProfile &profile) {
  ProfileHandle handle = open_profile(profile.icc);
  if (!handle) return ProfileSpace::Other;
  switch (cmsGetColorSpace(handle.get())) {
    case cmsSigRgbData: return ProfileSpace::Rgb;
    case cmsSigGrayData: return ProfileSpace::Gray;
    case cmsSigCmykData: return ProfileSpace::Cmyk;
    default: return ProfileSpace::Other;
  }
}

Expected<ColorProfile, ColorError> profile_from_icc_or_srgb(std::string name, const std::optional<IccBytes> &icc) {
  // Only an absent or empty profile falls back to sRGB, and the given name is then dropped. Bytes
  // that are present but unreadable still return an error, so a damaged profile is not silently
  // taken for sRGB.
  if (!icc || icc->empty()) return ColorProfile::srgb();
  return ColorProfile::from_icc(std::move(name), *icc);
}

}  // namespace vornel::color
