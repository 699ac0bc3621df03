/*
 * Decodes a HEIF photo's primary image into tightly packed, straight-alpha sRGB pixels.
 * decodeSRGBA8 opens the file, checks the announced size, decodes, copies the rows into its own
 * buffer, and then changes that buffer in place: first alpha is divided out, then colours are
 * converted. The conversion runs only when sourceProfile yields an lcms2 profile, built from the
 * embedded ICC data or from nclx values; a null profile means the pixels are passed on as sRGB.
 */
#include "files/full_image_decoder.h"

#include "files/heif_decoding.h"

#include <lcms2.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace vornel::bridge::FullImageDecoder {

namespace {

using Heif::Releaser;
using HeifNclx =
    std::unique_ptr<heif_color_profile_nclx, Releaser<heif_color_profile_nclx, heif_nclx_color_profile_free>>;
using CmsProfile = std::unique_ptr<void, Releaser<void, cmsCloseProfile>>;
using CmsTransform = std::unique_ptr<void, Releaser<void, cmsDeleteTransform>>;
using CmsCurve = std::unique_ptr<cmsToneCurve, Releaser<cmsToneCurve, cmsFreeToneCurve>>;

// The decoding transfer function that an nclx transfer characteristic names,
// as an ICC parametric curve. Curves ICC cannot express (PQ, HLG, the
// logarithmic ones) are read as sRGB, the closest common display encoding.
CmsCurve transferCurve(heif_transfer_characteristics transfer) {
  switch (transfer) {
    case heif_transfer_characteristic_ITU_R_BT_709_5:
    case heif_transfer_characteristic_ITU_R_BT_601_6:
    case heif_transfer_characteristic_ITU_R_BT_2020_2_10bit:
    case heif_transfer_characteristic_ITU_R_BT_2020_2_12bit: {
      // The order is gamma, a, b, c, d: (a·x + b)^gamma from d upwards and c·x below it. The two
      // pieces meet at d: 0.081 / 4.5 = 0.018, and ((0.081 + 0.099) / 1.099)^(1 / 0.45) is about
      // 0.018 too.
      const cmsFloat64Number bt709[5] = {1 / 0.45, 1 / 1.099, 0.099 / 1.099, 1 / 4.5, 0.081};
      return CmsCurve(cmsBuildParametricToneCurve(nullptr, 4, bt709));
    }
    case heif_transfer_characteristic_ITU_R_BT_470_6_System_M: return CmsCurve(cmsBuildGamma(nullptr, 2.2));
    case heif_transfer_characteristic_ITU_R_BT_470_6_System_B_G: return CmsCurve(cmsBuildGamma(nullptr, 2.8));
    case heif_transfer_characteristic_linear: return CmsCurve(cmsBuildGamma(nullptr, 1.0));
    default: {
      const cmsFloat64Number srgb[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
      return CmsCurve(cmsBuildParametricToneCurve(nullptr, 4, srgb));
    }
  }
}

// A profile built from the primaries and transfer function the file names;
// nothing when they already are sRGB's.
CmsProfile profileFromNclx(const heif_color_profile_nclx &nclx) {
  const bool srgbPrimaries = nclx.color_primaries == heif_color_primaries_ITU_R_BT_709_5 ||
                             nclx.color_primaries == heif_color_primaries_unspecified;
  const bool srgbTransfer = nclx.transfer_characteristics == heif_transfer_characteristic_IEC_61966_2_1 ||
                            nclx.transfer_characteristics == heif_transfer_characteristic_unspecified;
  if (srgbPrimaries && srgbTransfer) return nullptr;
  const CmsCurve curve = transferCurve(nclx.transfer_characteristics);
  if (!curve) return nullptr;
  cmsToneCurve *curves[3] = {curve.get(), curve.get(), curve.get()};
  // Unspecified primaries count as BT.709 here, so the chromaticities are written out instead of
  // being taken from the nclx fields.
  if (srgbPrimaries) {
    const cmsCIExyY d65{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE bt709{{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    return CmsProfile(cmsCreateRGBProfile(&d65, &bt709, curves));
  }
  const cmsCIExyY white{nclx.color_primary_white_x, nclx.color_primary_white_y, 1.0};
  const cmsCIExyYTRIPLE primaries{{nclx.color_primary_red_x, nclx.color_primary_red_y, 1.0},
                                  {nclx.color_primary_green_x, nclx.color_primary_green_y, 1.0},
                                  {nclx.color_primary_blue_x, nclx.color_primary_blue_y, 1.0}};
  return CmsProfile(cmsCreateRGBProfile(&white, &primaries, curves));
}

// The profile the pixels are in; nothing when they are sRGB already (or the
// file says nothing usable about them).
CmsProfile sourceProfile(const heif_image_handle *handle) {
  switch (heif_image_handle_get_color_profile_type(handle)) {
    case heif_color_profile_type_prof:
    case heif_color_profile_type_rICC: {
      std::vector<std::uint8_t> icc(heif_image_handle_get_raw_color_profile_size(handle));
      if (icc.empty() || heif_image_handle_get_raw_color_profile(handle, icc.data()).code != heif_error_Ok)
        return nullptr;
      // lcms2 keeps its own copy of the block, so the profile outlives `icc`.
      CmsProfile profile(cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size())));
      // The transform reads its input as RGBA, which a grey or CMYK profile could not describe;
      // such pixels are left unconverted.
      if (profile && cmsGetColorSpace(profile.get()) != cmsSigRgbData) return nullptr;
      return profile;
    }
    case heif_color_profile_type_nclx: {
      heif_color_profile_nclx *raw = nullptr;
      if (heif_image_handle_get_nclx_color_profile(handle, &raw).code != heif_error_Ok) return nullptr;
      const HeifNclx nclx(raw);
      return profileFromNclx(*nclx);
    }
    default: return nullptr;
  }
}

// Divides each colour by alpha, rounding to nearest: 64 at alpha 128 gives (64 × 255 + 64) / 128 =
// 128. Alpha 0 is skipped because it would divide by zero, and alpha 255 because nothing would
// change. A colour larger than its alpha would pass 255, so the result is capped: 200 at alpha 100
// gives 510, stored as 255.
void unpremultiply(QByteArray &rgba) {
  auto *pixel = reinterpret_cast<std::uint8_t *>(rgba.data());
  auto *const end = pixel + rgba.size();
  for (; pixel != end; pixel += 4) {
    const unsigned alpha = pixel[3];
    if (alpha == 0 || alpha == 255) continue;
    for (int c = 0; c < 3; ++c)
      pixel[c] = static_cast<std::uint8_t>(std::min(255u, (pixel[c] * 255u + alpha / 2) / alpha));
  }
}

bool convertToSrgb(QByteArray &rgba, const CmsProfile &source, qint64 pixels) {
  const CmsProfile srgb(cmsCreate_sRGBProfile());
  if (!srgb) return false;
  // Source and target share one pixel layout, which lets the transform write over its own input.
  // The flag carries alpha across, since the profiles describe only the three colours.
  const CmsTransform transform(
      cmsCreateTransform(source.get(), TYPE_RGBA_8, srgb.get(), TYPE_RGBA_8, INTENT_PERCEPTUAL, cmsFLAGS_COPY_ALPHA));
  if (!transform) return false;
  cmsDoTransform(transform.get(), rgba.constData(), rgba.data(), static_cast<cmsUInt32Number>(pixels));
  return true;
}

}  // namespace

std::optional<Decoded> decodeSRGBA8(const QString &path, qint64 maxPixels) {
  const std::optional<Heif::PrimaryImage> file = Heif::openPrimary(path);
  if (!file) return std::nullopt;
  const heif_image_handle *handle = file->handle.get();

  // The size after the file's rotation and crop, checked before anything
  // of that size is allocated.
  const qint64 width = heif_image_handle_get_width(handle);
  const qint64 height = heif_image_handle_get_height(handle);
  // The product is taken in 64 bits, so two int sizes cannot overflow it. With the default limit,
  // 20000 × 12500 is exactly 250,000,000 and passes; one more row is refused.
  if (width <= 0 || height <= 0 || width * height > maxPixels) return std::nullopt;

  const std::optional<Heif::Rgba8Plane> plane = Heif::decodeRgba8(handle);
  if (!plane) return std::nullopt;

  // The buffer can start uninitialized because the loop below fills every row of it.
  Decoded decoded{width, height, QByteArray(width * height * 4, Qt::Uninitialized)};
  // Rows are copied one by one because the stride may include padding: at width 3 and stride 16,
  // 12 bytes are taken and 4 left out.
  for (qint64 y = 0; y < height; ++y)
    std::copy_n(plane->rows + y * plane->stride, width * 4, decoded.rgba.data() + y * width * 4);
  // This has to come before the colour conversion: the transfer curves are not linear, so
  // converting colours still scaled by alpha would give wrong values at partly transparent pixels.
  if (heif_image_handle_is_premultiplied_alpha(handle)) unpremultiply(decoded.rgba);
  if (const CmsProfile profile = sourceProfile(handle)) {
    // A failed conversion gives up the whole image rather than return pixels that are not sRGB.
    if (!convertToSrgb(decoded.rgba, profile, width * height)) return std::nullopt;
  }
  return decoded;
}

}  // namespace vornel::bridge::FullImageDecoder
