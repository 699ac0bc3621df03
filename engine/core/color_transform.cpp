/*
 * Converts packed float pixels between ICC profiles through Little CMS, spreading large images
 * over TBB worker threads. The public functions narrow down to run_transform, which builds one
 * PixelTransform and applies it to separate pixel ranges. RGB input passes a length check and a
 * shortcut for identical profiles first, while grey and CMYK go straight to the transform.
 * Failures come back as ColorError values, and output is three floats per pixel whatever the input
 * layout.
 */
#include "core/color_transform.h"

#include <lcms2.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>

namespace vornel::color {
namespace {

struct ProfileCloser {
  void operator()(void *profile) const { cmsCloseProfile(profile); }
};
using ProfileHandle = std::unique_ptr<void, ProfileCloser>;

ProfileHandle open_profile(const IccBytes &icc) {
  // An empty handle stands for failure here too, so create reports missing bytes and unreadable
  // bytes alike as invalid.
  if (icc.empty()) return nullptr;
  return ProfileHandle(cmsOpenProfileFromMemTHR(nullptr, icc.data(), static_cast<cmsUInt32Number>(icc.size())));
}

std::size_t channels_of(PixelLayout layout) {
  switch (layout) {
    case PixelLayout::Gray: return 1;
    case PixelLayout::Rgb: return 3;
    case PixelLayout::Cmyk: return 4;
  }
  return 3;
}

// Must agree with channels_of for each layout: Little CMS steps through the input by this format,
// while run_transform places its ranges by that channel count.
cmsUInt32Number lcms_format_of(PixelLayout layout) {
  switch (layout) {
    case PixelLayout::Gray: return TYPE_GRAY_FLT;
    case PixelLayout::Rgb: return TYPE_RGB_FLT;
    case PixelLayout::Cmyk: return TYPE_CMYK_FLT;
  }
  return TYPE_RGB_FLT;
}

// Grain size for TBB: a range of this many pixels or fewer is not split further, so a small image
// is converted in a single call.
constexpr std::size_t kPixelsPerChunk = 16384;

Expected<std::vector<float>, ColorError> run_transform(std::span<const float> input, PixelLayout input_layout,
                                                       const IccBytes &source, const IccBytes &destination) {
  auto transform = PixelTransform::create(input_layout, source, destination);
  if (!transform) return transform.error();
  const std::size_t in_channels = transform->input_channels();
  const std::size_t pixels =
      std::min<std::size_t>(input.size() / in_channels, std::numeric_limits<std::uint32_t>::max());
  // The division rounds down, so 10 CMYK floats make 2 pixels and 6 output floats.
  std::vector<float> output(input.size() / in_channels * 3, 0.0f);
  tbb::parallel_for(
      tbb::blocked_range<std::size_t>(0, pixels, kPixelsPerChunk), [&](const tbb::blocked_range<std::size_t> &range) {
        // Ranges never overlap, so the workers need no lock. A CMYK range starting at pixel 16384
        // reads from float 65536 and writes from float 49152.
        transform->apply(input.data() + range.begin() * in_channels, output.data() + range.begin() * 3, range.size());
      });
  return output;
}

}  // namespace

Expected<PixelTransform, ColorError> PixelTransform::create(PixelLayout input, const IccBytes &source,
                                                            const IccBytes &destination) {
  ProfileHandle source_profile = open_profile(source);
  if (!source_profile) return ColorError::invalid();
  ProfileHandle destination_profile = open_profile(destination);
  if (!destination_profile) return ColorError::invalid();
  // Float transforms keep no per-call state and the one-pixel cache is off,
  // so one transform serves every worker thread at once.
  void *handle = cmsCreateTransformTHR(nullptr, source_profile.get(), lcms_format_of(input), destination_profile.get(),
                                       TYPE_RGB_FLT, INTENT_RELATIVE_COLORIMETRIC,
                                       cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOCACHE);
  if (!handle) return ColorError::transform_failed();
  // Copies of the PixelTransform share this handle and the last one deletes it. Both profiles
  // close on return, which Little CMS allows once the transform exists.
  return PixelTransform(std::shared_ptr<void>(handle, cmsDeleteTransform), channels_of(input));
}

void PixelTransform::apply(const float *input, float *rgb, std::size_t pixels) const {
  cmsDoTransform(handle_.get(), input, rgb, static_cast<cmsUInt32Number>(pixels));
}

Expected<std::vector<float>, ColorError> transform_rgb_f32(std::span<const float> rgb, const ColorProfile &source,
                                                           const ColorProfile &destination) {
  if (rgb.size() % 3 != 0) return ColorError::pixel_count(rgb.size());
  // Compares whole profiles byte for byte, so two that differ only in a header field still go
  // through Little CMS.
  if (source.icc == destination.icc) return std::vector<float>(rgb.begin(), rgb.end());
  return run_transform(rgb, PixelLayout::Rgb, source.icc, destination.icc);
}

Expected<std::vector<float>, ColorError> transform_rgb_f32_to_srgb(std::span<const float> rgb,
                                                                   const ColorProfile &source) {
  return transform_rgb_f32(rgb, source, ColorProfile::srgb());
}

Expected<std::vector<float>, ColorError> transform_srgb_to_profile_rgb_f32(std::span<const float> rgb,
                                                                           const ColorProfile &destination) {
  return transform_rgb_f32(rgb, ColorProfile::srgb(), destination);
}

Expected<std::vector<float>, ColorError> transform_to_srgb_rgb_f32(std::span<const float> samples, PixelLayout layout,
                                                                   const ColorProfile &source) {
  if (layout == PixelLayout::Rgb) return transform_rgb_f32_to_srgb(samples, source);
  return run_transform(samples, layout, source.icc, srgb_icc_profile());
}

}  // namespace vornel::color
