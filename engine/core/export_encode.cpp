#include "core/export_encode.h"

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/color_transform.h"
#include "base/quantize.h"
#include "core/export_writers.h"
#include "gpu/huge_pages.h"

namespace vornel {
namespace {

// Values per band of rows: enough work to share out, little scratch.
constexpr std::size_t kValuesPerBand = 1 << 16;

// Samples in memory whose pages the parallel quantiser touches first: a
// zero-filled vector would be written twice, the first time on one thread.
template <class Sample>
struct Samples {
  std::unique_ptr<Sample[]> data;
  std::size_t size = 0;
  operator std::span<const Sample>() const { return {data.get(), size}; }
};

// The picture's rows in the export's profile, quantised band by band: each
// band is read from the source, converted and quantised through its
// worker's scratch, so that no float copy of the whole picture is made.
template <class Sample, class Convert>
class RowQuantizer {
 public:
  RowQuantizer(std::uint32_t width, const RgbRowSource &rows, const color::PixelTransform *transform, Convert convert)
      : row_values_(std::size_t{width} * 3),
        band_rows_(static_cast<std::uint32_t>(std::max<std::size_t>(kValuesPerBand / row_values_, 1))),
        rows_(rows),
        transform_(transform),
        convert_(convert) {}

  // Rows a band holds: enough work to share out, little scratch.
  std::uint32_t band_rows() const { return band_rows_; }

  // Writes rows [begin, end) into `out`, a band at a time.
  void quantize(std::uint32_t begin, std::uint32_t end, Sample *out) {
    Scratch &scratch = scratches_.local();
    for (std::uint32_t band = begin; band < end; band += band_rows_) {
      const std::uint32_t band_end = std::min(end, band + band_rows_);
      const std::size_t values = row_values_ * (band_end - band);
      if (scratch.rows.size() < values) scratch.rows.resize(values);
      const float *source = rows_(band, band_end, scratch.rows.data());
      if (transform_) {
        if (scratch.converted.size() < values) scratch.converted.resize(values);
        transform_->apply(source, scratch.converted.data(), values / 3);
        source = scratch.converted.data();
      }
      Sample *band_out = out + row_values_ * (band - begin);
      for (std::size_t i = 0; i < values; ++i) band_out[i] = convert_(source[i]);
    }
  }

 private:
  // Each worker keeps its band buffers from one band to the next.
  struct Scratch {
    std::vector<float> rows, converted;
  };

  std::size_t row_values_;
  std::uint32_t band_rows_;
  const RgbRowSource &rows_;
  const color::PixelTransform *transform_;
  Convert convert_;
  tbb::enumerable_thread_specific<Scratch> scratches_;
};

// The whole picture's samples, quantised in parallel bands by the workers
// that also touch the samples' pages first.
template <class Sample, class Convert>
Samples<Sample> quantize_rows(std::uint32_t width, std::uint32_t height, const RgbRowSource &rows,
                              const color::PixelTransform *transform, Convert convert) {
  const std::size_t count = std::size_t{width} * 3 * height;
  Samples<Sample> samples{std::unique_ptr<Sample[]>(new Sample[count]), count};
  gpu::prefer_huge_pages(samples.data.get(), count * sizeof(Sample));
  RowQuantizer<Sample, Convert> quantizer(width, rows, transform, convert);
  tbb::parallel_for(tbb::blocked_range<std::uint32_t>(0, height, quantizer.band_rows()),
                    [&](const tbb::blocked_range<std::uint32_t> &band) {
                      quantizer.quantize(band.begin(), band.end(),
                                         samples.data.get() + std::size_t{width} * 3 * band.begin());
                    });
  return samples;
}

// PNG stores 16-bit samples big-endian; the bytes are laid out that way here
// so the writer needs no byte-swapping mode.
Samples<std::uint8_t> big_endian_bytes(const Samples<std::uint16_t> &samples) {
  Samples<std::uint8_t> bytes{std::unique_ptr<std::uint8_t[]>(new std::uint8_t[samples.size * 2]), samples.size * 2};
  gpu::prefer_huge_pages(bytes.data.get(), bytes.size);
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, samples.size, 1 << 16),
                    [&](const tbb::blocked_range<std::size_t> &range) {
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

export_writers::WriteResult write(std::uint32_t width, std::uint32_t height, const RgbRowSource &rows,
                                  const color::PixelTransform *transform, const EncodeOptions &options) {
  const color::IccBytes &icc = options.profile.icc;
  switch (options.format.kind) {
    case ExportFormat::Kind::Jpeg: {
      const int quality = std::clamp<int>(options.format.jpeg_quality, 1, 100);
      // The writer quantises each strip as it encodes it.
      RowQuantizer<std::uint8_t, decltype(kToU8)> quantizer(width, rows, transform, kToU8);
      const export_writers::Rgb8Rows rgb8 = [&](std::uint32_t begin, std::uint32_t end, std::uint8_t *out) {
        quantizer.quantize(begin, end, out);
      };
      return export_writers::write_jpeg(rgb8, width, height, quality, icc);
    }
    case ExportFormat::Kind::Png:
      return export_writers::write_png(quantize_rows<std::uint8_t>(width, height, rows, transform, kToU8), 8, width,
                                       height, icc, options.png_compression);
    case ExportFormat::Kind::Png16:
      return export_writers::write_png(
          big_endian_bytes(quantize_rows<std::uint16_t>(width, height, rows, transform, kToU16)), 16, width, height,
          icc, options.png_compression);
    case ExportFormat::Kind::Tiff:
      return export_writers::write_tiff16(quantize_rows<std::uint16_t>(width, height, rows, transform, kToU16), width,
                                          height, icc);
  }
  return std::string("unknown export format");
}

}  // namespace

Expected<std::vector<std::uint8_t>, ExportError> encode_rows(std::uint32_t width, std::uint32_t height,
                                                             const RgbRowSource &rows, const EncodeOptions &options) {
  if (width == 0 || height == 0) return ExportError::zero_dimensions();
  // sRGB pictures into sRGB need no conversion.
  std::optional<color::PixelTransform> transform;
  if (options.profile.icc != color::ColorProfile::srgb().icc) {
    auto made =
        color::PixelTransform::create(color::PixelLayout::Rgb, color::ColorProfile::srgb().icc, options.profile.icc);
    if (!made) return ExportError::profile_failed(made.error());
    transform = std::move(*made);
  }
  auto file = write(width, height, rows, transform ? &*transform : nullptr, options);
  if (!file) return ExportError::encoder_failed(file.error());
  return std::move(*file);
}

Expected<std::vector<std::uint8_t>, ExportError> encode_with_options(const RgbF32Image &image,
                                                                     const EncodeOptions &options) {
  const std::size_t expected = image.pixel_count() * 3;
  if (expected != 0 && image.rgb.size() != expected)
    return ExportError::wrong_buffer_size(image.rgb.size(), expected, image.width, image.height);
  const RgbRowSource rows = [&](std::uint32_t begin, std::uint32_t, float *) { return image.row(begin); };
  return encode_rows(image.width, image.height, rows, options);
}

}  // namespace vornel
