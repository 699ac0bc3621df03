#include "core/thumbnail_jpeg.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "core/image_decode.h"
#include "core/image_jpeg_error.h"

namespace vornel::raw {
namespace {

constexpr int kThumbnailQuality = 75;

std::uint32_t scaled_side(double scale, std::uint32_t side) {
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

// Only plain C objects live between setjmp and any longjmp, so no destructor
// is skipped when libjpeg bails out. Every component is sampled 1 × 1: small
// previews lose visibly to halved chroma.
bool compress_full_chroma(const std::uint8_t *rgb, std::uint32_t width, std::uint32_t height, unsigned char **out,
                          unsigned long *out_size, JpegErrorTrap *trap) {
  jpeg_compress_struct cinfo;
  cinfo.err = arm_jpeg_error_trap(*trap);
  if (setjmp(trap->jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, out, out_size);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, kThumbnailQuality, TRUE);
  for (int c = 0; c < cinfo.num_components; ++c) {
    cinfo.comp_info[c].h_samp_factor = 1;
    cinfo.comp_info[c].v_samp_factor = 1;
  }
  jpeg_start_compress(&cinfo, TRUE);
  const std::size_t stride = std::size_t{width} * 3;
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rgb + cinfo.next_scanline * stride);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

Expected<std::vector<std::uint8_t>, std::string> encode_jpeg(std::span<const std::uint8_t> rgb, std::uint32_t width,
                                                             std::uint32_t height) {
  JpegErrorTrap trap{};
  unsigned char *out = nullptr;
  unsigned long out_size = 0;
  const bool written = compress_full_chroma(rgb.data(), width, height, &out, &out_size, &trap);
  std::vector<std::uint8_t> bytes;
  if (written) bytes.assign(out, out + out_size);
  std::free(out);
  if (!written) return "thumbnail JPEG encode failed: " + std::string(trap.message);
  return bytes;
}

}  // namespace

ReducedSize thumbnail_size(std::uint32_t width, std::uint32_t height, std::uint32_t long_edge) {
  if (long_edge == 0) return {width, height};
  const ReducedSize box = reduced_size(width, height, long_edge);
  if (box.width == width && box.height == height) return box;
  const double fit = std::min(static_cast<double>(box.width) / width, static_cast<double>(box.height) / height);
  return {scaled_side(fit, width), scaled_side(fit, height)};
}

Expected<ThumbnailJpeg, std::string> raw_thumbnail_jpeg(std::span<const std::uint8_t> file, std::uint32_t long_edge,
                                                        rawd::DecoderClient &decoder) {
  auto preview = decoder.thumbnail(file);
  if (!preview.ok()) return preview.error().display();
  auto decoded = decode_ldr_image(preview.value(), std::nullopt);
  if (!decoded) return "embedded preview decode failed: " + decoded.error().message();
  const LoadedImage &image = *decoded;
  const ReducedSize size = thumbnail_size(image.width, image.height, long_edge);
  std::vector<std::uint8_t> rgb = rgb_of(image.rgba);
  if (size.width != image.width || size.height != image.height) {
    rgb = triangle_resize(rgb, 3, image.width, image.height, size.width, size.height);
  }
  auto jpeg = encode_jpeg(rgb, size.width, size.height);
  if (!jpeg) return jpeg.error();
  return ThumbnailJpeg{std::move(*jpeg), size.width, size.height};
}

}  // namespace vornel::raw
