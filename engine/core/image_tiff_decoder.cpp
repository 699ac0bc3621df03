#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tiffio.h>

#include <algorithm>

#include <bit>

#include "core/image_decoders.h"
#include "core/image_tiff_stream.h"

namespace vornel::image_decoders {
namespace {

void unpremultiply(ImageBytes &rgba) {
  tbb::parallel_for(
      tbb::blocked_range<std::size_t>(0, rgba.size() / 4, 16384), [&](const tbb::blocked_range<std::size_t> &run) {
        for (std::size_t i = run.begin(); i < run.end(); ++i) {
          std::uint8_t *pixel = rgba.data() + i * 4;
          const std::uint32_t alpha = pixel[3];
          if (alpha == 0 || alpha == 255) continue;
          for (int c = 0; c < 3; ++c)
            pixel[c] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (pixel[c] * 255u + alpha / 2) / alpha));
        }
      });
}

}  // namespace

RasterResult decode_tiff(std::span<const std::uint8_t> bytes) {
  TiffMemoryStream stream;
  stream.source = bytes;
  TiffHandle tiff = open_tiff_memory(stream, "r", static_cast<std::int64_t>(kDecodeMemoryLimit));
  if (!tiff) return stream.error;

  std::uint32_t width = 0, height = 0;
  std::uint16_t samples = 1, bits = 8;
  TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_BITSPERSAMPLE, &bits);
  const std::uint64_t native_bytes_per_pixel = (std::uint64_t{samples} * bits + 7) / 8;
  if (auto refused = decode_refusal(width, height, native_bytes_per_pixel)) return *refused;

  DecodedRaster raster;
  std::uint32_t icc_length = 0;
  void *icc = nullptr;
  if (TIFFGetField(tiff.get(), TIFFTAG_ICCPROFILE, &icc_length, &icc) && icc && icc_length > 0) {
    const auto *begin = static_cast<const std::uint8_t *>(icc);
    raster.icc = color::IccBytes(begin, begin + icc_length);
  }
  std::uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ORIENTATION, &orientation);
  if (orientation >= 1 && orientation <= 8) raster.orientation = static_cast<Orientation>(orientation);

  char message[1024] = {};
  TIFFRGBAImage image;
  if (!TIFFRGBAImageOK(tiff.get(), message) || !TIFFRGBAImageBegin(&image, tiff.get(), 0, message))
    return std::string(message);
  // Asking for the file's own orientation keeps libtiff from flipping rows:
  // the orientation is applied afterwards, like every other format's.
  image.req_orientation = image.orientation;
  raster.width = image.width;
  raster.height = image.height;
  raster.layout = SampleLayout::Rgba;
  raster.samples = gpu::zeroed_in_parallel<std::uint8_t>(std::size_t{raster.width} * raster.height * 4);
  const int ok =
      TIFFRGBAImageGet(&image, reinterpret_cast<std::uint32_t *>(raster.samples.data()), raster.width, raster.height);
  const bool premultiplied_on_read = image.alpha == EXTRASAMPLE_UNASSALPHA;
  TIFFRGBAImageEnd(&image);
  if (!ok) return stream.error.empty() ? std::string("cannot read TIFF pixels") : stream.error;
  // libtiff hands straight (unassociated) alpha back premultiplied; pixels
  // here keep straight alpha, as the file had it.
  if (premultiplied_on_read) unpremultiply(raster.samples);
  // TIFFRGBAImage packs each pixel as A<<24 | B<<16 | G<<8 | R, which on a
  // little-endian machine is already R, G, B, A in memory.
  static_assert(std::endian::native == std::endian::little);
  return raster;
}

}  // namespace vornel::image_decoders
