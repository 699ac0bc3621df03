/*
 * Turns decoded samples of any layout into straight RGBA8, treating them as sRGB already or
 * converting them through a colour profile. raster_to_srgb_rgba8 picks the path: RGB profiles
 * convert pixels that were first expanded to RGBA, matching grey and CMYK profiles read the
 * original samples, and anything else is just expanded. Both paths split the image into runs that
 * TBB workers handle in parallel, each writing only its own pixels, so nothing is locked.
 * Transforms are created before any samples are moved or converted, so an error leaves the input
 * as it was.
 */
#include "core/image_raster.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>

#include "core/color_transform.h"
#include "base/quantize.h"
#include "core/memory_budget.h"
#include "core/image_decode.h"

namespace vornel {
namespace {

// The grain size: a range this short is not split again. TBB's default partitioner may still hand
// out longer runs, so code that needs scratch space sizes it from the run.
constexpr std::size_t kPixelsPerJob = 16384;

// Calls body(i) once for each pixel, from several threads at once and in no fixed order. The body
// is shared by reference, so it may write only to what belongs to pixel i.
template <class Body>
void for_each_pixel_run(std::size_t pixels, Body body) {
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, pixels, kPixelsPerJob),
                    [&](const tbb::blocked_range<std::size_t> &run) {
                      for (std::size_t i = run.begin(); i < run.end(); ++i) body(i);
                    });
}

// Both arguments are ink amounts from 0 to 255, where 255 is full ink; anything larger would wrap
// in the unsigned subtraction. The division truncates: ink 55 with black 128 gives 200 * 127 / 255
// = 99.
std::uint8_t ink_to_rgb(std::uint32_t ink, std::uint32_t black) {
  return static_cast<std::uint8_t>((255 - ink) * (255 - black) / 255);
}

bool is_cmyk(SampleLayout layout) { return layout == SampleLayout::Cmyk || layout == SampleLayout::CmykInverted; }

bool is_gray(SampleLayout layout) { return layout == SampleLayout::Gray || layout == SampleLayout::GrayAlpha; }

// GrayAlpha keeps alpha in the second of two bytes and Rgba in the fourth of four. The other
// layouts carry none and count as opaque.
std::uint8_t alpha_of(const DecodedRaster &raster, std::size_t pixel) {
  switch (raster.layout) {
    case SampleLayout::GrayAlpha: return raster.samples[pixel * 2 + 1];
    case SampleLayout::Rgba: return raster.samples[pixel * 4 + 3];
    default: return 255;
  }
}

// One pixel's grey or CMYK samples in the units Little CMS's float formats take.
void load_own_space_samples(const DecodedRaster &raster, std::size_t pixel, float *out) {
  const std::uint8_t *in = raster.samples.data() + pixel * samples_per_pixel(raster.layout);
  // Grey runs from 0 to 1. For GrayAlpha the second byte is left out here, since alpha bypasses
  // the transform and is fetched through alpha_of.
  if (is_gray(raster.layout)) {
    out[0] = in[0] / 255.0f;
    return;
  }
  for (std::size_t c = 0; c < 4; ++c) {
    const std::uint32_t ink = raster.layout == SampleLayout::CmykInverted ? 255 - in[c] : in[c];
    // Ink is a percentage, 0 to 100. An inverted byte of 204 is first turned into 51, which
    // becomes 20 percent.
    out[c] = static_cast<float>(ink) * (100.0f / 255.0f);
  }
}

// Runs `pixels` pixels through the transform a run at a time, so no more
// than one run's floats exist per worker: load(i, samples) writes pixel i's
// input samples, alpha(i) answers its alpha byte. A run is loaded before any
// of it is written, so `rgba` may be the loaded pixels themselves.
template <class Load, class Alpha>
void convert_to_rgba8(const color::PixelTransform &transform, std::size_t pixels, std::span<std::uint8_t> rgba,
                      Load load, Alpha alpha) {
  const std::size_t channels = transform.input_channels();
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, pixels, kPixelsPerJob),
                    [&](const tbb::blocked_range<std::size_t> &run) {
                      // Local to the run, so workers share no scratch memory. The input holds one,
                      // three or four floats per pixel as the transform requires, the output
                      // three.
                      std::vector<float> samples(run.size() * channels);
                      std::vector<float> rgb(run.size() * 3);
                      for (std::size_t k = 0; k < run.size(); ++k) load(run.begin() + k, samples.data() + k * channels);
                      transform.apply(samples.data(), rgb.data(), run.size());
                      for (std::size_t k = 0; k < run.size(); ++k) {
                        std::uint8_t *out = rgba.data() + (run.begin() + k) * 4;
                        for (int c = 0; c < 3; ++c) out[c] = quantize_u8(rgb[k * 3 + c]);
                        // Only bytes 0 to 2 have been written so far, so when converting in place
                        // alpha still reads the original fourth byte.
                        out[3] = alpha(run.begin() + k);
                      }
                    });
}

void convert_rgba8_in_place(const color::PixelTransform &transform, std::span<std::uint8_t> rgba) {
  convert_to_rgba8(
      transform, rgba.size() / 4, rgba,
      [&](std::size_t i, float *rgb) {
        for (int c = 0; c < 3; ++c) rgb[c] = rgba[i * 4 + c] / 255.0f;
      },
      [&](std::size_t i) { return rgba[i * 4 + 3]; });
}

}  // namespace

std::size_t samples_per_pixel(SampleLayout layout) {
  switch (layout) {
    case SampleLayout::Gray: return 1;
    case SampleLayout::GrayAlpha: return 2;
    case SampleLayout::Rgb: return 3;
    case SampleLayout::Rgba:
    case SampleLayout::Cmyk:
    case SampleLayout::CmykInverted: return 4;
  }
  // Reached only by a value that is none of the enumerators.
  return 4;
}

std::optional<std::string> decode_refusal(std::uint64_t width, std::uint64_t height, std::uint64_t bytes_per_pixel) {
  // An empty image is not refused here, and leaving early also keeps the next checks from dividing
  // by a zero height.
  if (width == 0 || height == 0) return std::nullopt;
  const std::uint64_t widest = std::max<std::uint64_t>(bytes_per_pixel, 4);
  // The first test must come first: it proves that width * height stays within the limit and
  // cannot overflow in the second. With 8 bytes per pixel at most 536870912 / 8 = 67108864 pixels
  // pass; with 1 byte the RGBA8 result decides, at 134217728.
  if (width > kDecodeMemoryLimit / height || width * height > kDecodeMemoryLimit / widest)
    return memory::too_large(width, height, memory::kImagePeakBytesPerPixel);
  return memory::refusal(width, height, memory::kImagePeakBytesPerPixel);
}

ImageBytes expand_to_rgba8(DecodedRaster &&raster) {
  const std::size_t pixels = std::size_t{raster.width} * raster.height;
  // Only this layout gives up its buffer. The others are read into a new one, so both buffers
  // exist at the same time during the expansion.
  if (raster.layout == SampleLayout::Rgba) return std::move(raster.samples);
  const std::size_t stride = samples_per_pixel(raster.layout);
  ImageBytes rgba(pixels * 4);
  for_each_pixel_run(pixels, [&](std::size_t i) {
    const std::uint8_t *in = raster.samples.data() + i * stride;
    std::uint8_t *out = rgba.data() + i * 4;
    switch (raster.layout) {
      case SampleLayout::Gray:
      case SampleLayout::GrayAlpha: out[0] = out[1] = out[2] = in[0]; break;
      case SampleLayout::Rgb:
      case SampleLayout::Rgba: out[0] = in[0], out[1] = in[1], out[2] = in[2]; break;
      case SampleLayout::Cmyk:
        for (int c = 0; c < 3; ++c) out[c] = ink_to_rgb(in[c], in[3]);
        break;
      case SampleLayout::CmykInverted:
        // Black is inverted along with the colour inks, because ink_to_rgb expects 255 to mean
        // full ink for both.
        for (int c = 0; c < 3; ++c) out[c] = ink_to_rgb(255 - in[c], 255 - in[3]);
        break;
    }
    out[3] = alpha_of(raster, i);
  });
  return rgba;
}

Expected<ImageBytes, color::ColorError> raster_to_srgb_rgba8(DecodedRaster &&raster,
                                                             const color::ColorProfile &profile) {
  if (color::is_builtin_srgb(profile.icc)) return expand_to_rgba8(std::move(raster));
  const color::ProfileSpace space = color::profile_space(profile);
  if (space == color::ProfileSpace::Rgb) {
    // Created before expand_to_rgba8 can move the samples away, so that a failure returns with the
    // raster intact.
    auto transform = color::PixelTransform::create(color::PixelLayout::Rgb, profile.icc, color::srgb_icc_profile());
    if (!transform) return transform.error();
    // The values here are still in the profile's space; expansion only arranges them as RGBA. Grey
    // or CMYK samples that come with an RGB profile also take this route.
    ImageBytes rgba = expand_to_rgba8(std::move(raster));
    convert_rgba8_in_place(*transform, rgba);
    return rgba;
  }
  const bool own_space = (space == color::ProfileSpace::Gray && is_gray(raster.layout)) ||
                         (space == color::ProfileSpace::Cmyk && is_cmyk(raster.layout));
  if (!own_space) return expand_to_rgba8(std::move(raster));

  const auto layout = is_cmyk(raster.layout) ? color::PixelLayout::Cmyk : color::PixelLayout::Gray;
  auto transform = color::PixelTransform::create(layout, profile.icc, color::srgb_icc_profile());
  if (!transform) return transform.error();
  const std::size_t pixels = std::size_t{raster.width} * raster.height;
  ImageBytes rgba(pixels * 4);
  convert_to_rgba8(
      *transform, pixels, rgba, [&](std::size_t i, float *samples) { load_own_space_samples(raster, i, samples); },
      [&](std::size_t i) { return alpha_of(raster, i); });
  return rgba;
}

// Converts the caller's pixels in place and keeps their alpha. An empty result means success; on
// an error no pixel has been touched, because the transform is created first.
std::optional<color::ColorError> transform_rgba8_to_srgb(std::span<std::uint8_t> rgba,
                                                         const color::ColorProfile &profile) {
  // Identical profiles convert nothing, and 8-bit values survive the trip
  // through floats unchanged.
  if (color::is_builtin_srgb(profile.icc)) return std::nullopt;
  auto transform = color::PixelTransform::create(color::PixelLayout::Rgb, profile.icc, color::srgb_icc_profile());
  if (!transform) return transform.error();
  convert_rgba8_in_place(*transform, rgba);
  return std::nullopt;
}

}  // namespace vornel
