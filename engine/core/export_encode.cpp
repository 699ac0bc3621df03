#include "core/export_encode.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>

#include "core/color_transform.h"
#include "core/export_quantize.h"
#include "core/export_writers.h"

namespace vornel {
namespace {

template <class Sample, class Convert>
std::vector<Sample> quantize_all(const std::vector<float>& values, Convert convert) {
  std::vector<Sample> samples(values.size());
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, values.size(), 1 << 16),
                    [&](const tbb::blocked_range<std::size_t>& range) {
                      for (std::size_t i = range.begin(); i < range.end(); ++i)
                        samples[i] = convert(values[i]);
                    });
  return samples;
}

// PNG stores 16-bit samples big-endian; the bytes are laid out that way here
// so the writer needs no byte-swapping mode.
std::vector<std::uint8_t> big_endian_bytes(const std::vector<std::uint16_t>& samples) {
  std::vector<std::uint8_t> bytes(samples.size() * 2);
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, samples.size(), 1 << 16),
                    [&](const tbb::blocked_range<std::size_t>& range) {
                      for (std::size_t i = range.begin(); i < range.end(); ++i) {
                        bytes[2 * i] = static_cast<std::uint8_t>(samples[i] >> 8);
                        bytes[2 * i + 1] = static_cast<std::uint8_t>(samples[i] & 0xff);
                      }
                    });
  return bytes;
}

export_writers::WriteResult write(const std::vector<float>& values, const RgbF32Image& image,
                                  const EncodeOptions& options) {
  const color::IccBytes& icc = options.profile.icc;
  switch (options.format.kind) {
    case ExportFormat::Kind::Jpeg: {
      const int quality = std::clamp<int>(options.format.jpeg_quality, 1, 100);
      return export_writers::write_jpeg(quantize_all<std::uint8_t>(values, quantize_u8),
                                        image.width, image.height, quality, icc);
    }
    case ExportFormat::Kind::Png:
      return export_writers::write_png(quantize_all<std::uint8_t>(values, quantize_u8), 8,
                                       image.width, image.height, icc);
    case ExportFormat::Kind::Png16:
      return export_writers::write_png(
          big_endian_bytes(quantize_all<std::uint16_t>(values, quantize_u16)), 16, image.width,
          image.height, icc);
    case ExportFormat::Kind::Tiff:
      return export_writers::write_tiff16(quantize_all<std::uint16_t>(values, quantize_u16),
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
  auto converted = color::transform_srgb_to_profile_rgb_f32(image.rgb, options.profile);
  if (!converted) return ExportError::profile_failed(converted.error());
  auto file = write(*converted, image, options);
  if (!file) return ExportError::encoder_failed(file.error());
  return std::move(*file);
}

}  // namespace vornel
