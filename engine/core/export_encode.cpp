#include "core/export_encode.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <memory>
#include <span>

#include "core/color_transform.h"
#include "base/quantize.h"
#include "core/export_writers.h"
#include "gpu/huge_pages.h"

namespace vornel {
namespace {

// Samples in memory whose pages the parallel quantiser touches first: a
// zero-filled vector would be written twice, the first time on one thread.
template <class Sample>
struct Samples {
  std::unique_ptr<Sample[]> data;
  std::size_t size = 0;
  operator std::span<const Sample>() const { return {data.get(), size}; }
};

template <class Sample, class Convert>
Samples<Sample> quantize_all(std::span<const float> values, Convert convert) {
  Samples<Sample> samples{std::unique_ptr<Sample[]>(new Sample[values.size()]), values.size()};
  gpu::prefer_huge_pages(samples.data.get(), values.size() * sizeof(Sample));
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, values.size(), 1 << 16),
                    [&](const tbb::blocked_range<std::size_t>& range) {
                      for (std::size_t i = range.begin(); i < range.end(); ++i)
                        samples.data[i] = convert(values[i]);
                    });
  return samples;
}

// PNG stores 16-bit samples big-endian; the bytes are laid out that way here
// so the writer needs no byte-swapping mode.
Samples<std::uint8_t> big_endian_bytes(const Samples<std::uint16_t>& samples) {
  Samples<std::uint8_t> bytes{std::unique_ptr<std::uint8_t[]>(new std::uint8_t[samples.size * 2]), samples.size * 2};
  gpu::prefer_huge_pages(bytes.data.get(), bytes.size);
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, samples.size, 1 << 16),
                    [&](const tbb::blocked_range<std::size_t>& range) {
                      for (std::size_t i = range.begin(); i < range.end(); ++i) {
                        bytes.data[2 * i] = static_cast<std::uint8_t>(samples.data[i] >> 8);
                        bytes.data[2 * i + 1] = static_cast<std::uint8_t>(samples.data[i] & 0xff);
                      }
                    });
  return bytes;
}

// Lambdas rather than function pointers, so that the quantiser is inlined
// into the loop and vectorised.
constexpr auto kToU8 = [](float value) { return quantize_u8(value); };
constexpr auto kToU16 = [](float value) { return quantize_u16(value); };

export_writers::WriteResult write(std::span<const float> values, const RgbF32Image& image,
                                  const EncodeOptions& options) {
  const color::IccBytes& icc = options.profile.icc;
  switch (options.format.kind) {
    case ExportFormat::Kind::Jpeg: {
      const int quality = std::clamp<int>(options.format.jpeg_quality, 1, 100);
      return export_writers::write_jpeg(quantize_all<std::uint8_t>(values, kToU8),
                                        image.width, image.height, quality, icc);
    }
    case ExportFormat::Kind::Png:
      return export_writers::write_png(quantize_all<std::uint8_t>(values, kToU8), 8,
                                       image.width, image.height, icc, options.png_compression);
    case ExportFormat::Kind::Png16:
      return export_writers::write_png(
          big_endian_bytes(quantize_all<std::uint16_t>(values, kToU16)), 16, image.width,
          image.height, icc, options.png_compression);
    case ExportFormat::Kind::Tiff:
      return export_writers::write_tiff16(quantize_all<std::uint16_t>(values, kToU16),
                                          image.width, image.height, icc);
  }
  return std::string("unknown export format");
}

}  // namespace

Expected<std::vector<std::uint8_t>, ExportError> encode_with_options(const RgbF32Image& image,
                                                                     const EncodeOptions& options) {
  if (image.width == 0 || image.height == 0) return ExportError::zero_dimensions();
  const std::size_t expected = image.pixel_count() * 3;
  if (image.rgb.size() != expected)
    return ExportError::wrong_buffer_size(image.rgb.size(), expected, image.width, image.height);
  // sRGB images into sRGB need no conversion, and no copy.
  std::vector<float> converted;
  if (options.profile.icc != color::ColorProfile::srgb().icc) {
    auto transformed = color::transform_srgb_to_profile_rgb_f32(image.rgb, options.profile);
    if (!transformed) return ExportError::profile_failed(transformed.error());
    converted = std::move(*transformed);
  }
  auto file = write(converted.empty() ? std::span<const float>(image.rgb) : converted, image, options);
  if (!file) return ExportError::encoder_failed(file.error());
  return std::move(*file);
}

}  // namespace vornel
