/*
 * Turns the preview embedded in a RAW file into a small JPEG. The decoder client supplies the
 * preview bytes, which are decoded to RGBA, stripped of alpha, resized if the target size differs
 * and encoded. The first step that fails ends the call with its text.
 */
#include "core/thumbnail_jpeg.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/image_decode.h"
#include "core/export_writers.h"

namespace vornel::raw {
namespace {

constexpr int kThumbnailQuality = 75;

std::uint32_t scaled_side(double scale, std::uint32_t side) {
  // A very long, thin preview could round to 0 on its short side, so a side is at least 1.
  return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::round(scale * side)));
}

// Interleaved RGB without the alpha JPEG cannot hold.
std::vector<std::uint8_t> rgb_of(std::span<const std::uint8_t> rgba) {
  std::vector<std::uint8_t> rgb(rgba.size() / 4 * 3);
  for (std::size_t i = 0, o = 0; i + 3 < rgba.size(); i += 4, o += 3) {
    rgb[o] = rgba[i];
    rgb[o + 1] = rgba[i + 1];
    rgb[o + 2] = rgba[i + 2];
  }
  return rgb;
}

}  // namespace

ReducedSize thumbnail_size(std::uint32_t width, std::uint32_t height, std::uint32_t long_edge) {
  if (long_edge == 0) return {width, height};
  const ReducedSize box = reduced_size(width, height, long_edge);
  if (box.width == width && box.height == height) return box;
  // The box's sides were rounded separately, so the tighter ratio is applied to both. For 1000 ×
  // 333 and a long edge of 100 the box is 100 × 33, the fit is 33 ÷ 333, and the result is 99 ×
  // 33.
  const double fit = std::min(static_cast<double>(box.width) / width, static_cast<double>(box.height) / height);
  return {scaled_side(fit, width), scaled_side(fit, height)};
}

Expected<ThumbnailJpeg, std::string> raw_thumbnail_jpeg(std::span<const std::uint8_t> file, std::uint32_t long_edge,
                                                        rawd::DecoderClient &decoder) {
  auto preview = decoder.thumbnail(file);
  if (!preview.has_value()) return preview.error().display();
  auto decoded = decode_ldr_image(preview.value(), std::nullopt);
  if (!decoded) return "embedded preview decode failed: " + decoded.error().message();
  const LoadedImage &image = *decoded;
  const ReducedSize size = thumbnail_size(image.width, image.height, long_edge);
  std::vector<std::uint8_t> rgb = rgb_of(image.rgba);
  // A preview already at the target size skips the filter and keeps its decoded samples.
  if (size.width != image.width || size.height != image.height) {
    rgb = triangle_resize(rgb, 3, image.width, image.height, size.width, size.height);
  }
  auto jpeg =
      export_writers::write_jpeg(rgb, size.width, size.height, kThumbnailQuality, {}, export_writers::JpegChroma::Full);
  if (!jpeg) return "thumbnail JPEG encode failed: " + jpeg.error();
  return ThumbnailJpeg{std::move(*jpeg), size.width, size.height};
}

}  // namespace vornel::raw
