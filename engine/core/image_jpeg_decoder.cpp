#include <cstdlib>
#include <cstring>

#include "core/image_decoders.h"
#include "core/image_jpeg_error.h"

namespace vornel::image_decoders {
namespace {

// libjpeg reports fatal errors by longjmp. Each phase below arms its own jump
// point and keeps nothing but plain C data in its frame, so no destructor is
// ever skipped; the decompressor itself is destroyed by its owner.
struct JpegDecompressor {
  jpeg_decompress_struct cinfo;
  JpegErrorTrap trap;

  JpegDecompressor() {
    std::memset(&cinfo, 0, sizeof cinfo);
    cinfo.err = arm_jpeg_error_trap(trap);
    jpeg_create_decompress(&cinfo);
  }
  ~JpegDecompressor() { jpeg_destroy_decompress(&cinfo); }
  JpegDecompressor(const JpegDecompressor &) = delete;
  JpegDecompressor &operator=(const JpegDecompressor &) = delete;
};

constexpr int kApp1 = JPEG_APP0 + 1;
constexpr int kApp2 = JPEG_APP0 + 2;

bool read_header(JpegDecompressor *d, const std::uint8_t *data, std::size_t size) {
  if (setjmp(d->trap.jump)) return false;
  jpeg_mem_src(&d->cinfo, data, static_cast<unsigned long>(size));
  jpeg_save_markers(&d->cinfo, kApp1, 0xffff);
  jpeg_save_markers(&d->cinfo, kApp2, 0xffff);
  jpeg_read_header(&d->cinfo, TRUE);
  return true;
}

// The joined APP2 profile; libjpeg allocates it with malloc.
bool read_icc(JpegDecompressor *d, JOCTET **icc, unsigned int *length) {
  if (setjmp(d->trap.jump)) return false;
  jpeg_read_icc_profile(&d->cinfo, icc, length);
  return true;
}

bool start(JpegDecompressor *d, J_COLOR_SPACE out_space) {
  if (setjmp(d->trap.jump)) return false;
  d->cinfo.out_color_space = out_space;
  jpeg_start_decompress(&d->cinfo);
  return true;
}

bool read_pixels(JpegDecompressor *d, std::uint8_t *out, std::size_t stride) {
  if (setjmp(d->trap.jump)) return false;
  while (d->cinfo.output_scanline < d->cinfo.output_height) {
    JSAMPROW row = out + std::size_t{d->cinfo.output_scanline} * stride;
    jpeg_read_scanlines(&d->cinfo, &row, 1);
  }
  jpeg_finish_decompress(&d->cinfo);
  return true;
}

Orientation orientation_from_markers(const jpeg_decompress_struct &cinfo) {
  static constexpr std::uint8_t kExifPreamble[6] = {'E', 'x', 'i', 'f', 0, 0};
  for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
    if (m->marker != kApp1 || m->data_length < 6) continue;
    if (std::memcmp(m->data, kExifPreamble, 6) != 0) continue;
    return exif_orientation({m->data + 6, m->data_length - 6});
  }
  return Orientation::Upright;
}

std::string message_of(const JpegDecompressor &d) { return d.trap.message; }

Expected<std::optional<color::IccBytes>, std::string> take_icc(JpegDecompressor &d) {
  JOCTET *icc = nullptr;
  unsigned int icc_length = 0;
  if (!read_icc(&d, &icc, &icc_length)) return message_of(d);
  if (!icc) return std::optional<color::IccBytes>();
  std::optional<color::IccBytes> bytes = color::IccBytes(icc, icc + icc_length);
  std::free(icc);
  return bytes;
}

}  // namespace

RasterResult decode_jpeg(std::span<const std::uint8_t> bytes) {
  JpegDecompressor d;
  if (!read_header(&d, bytes.data(), bytes.size())) return message_of(d);

  DecodedRaster raster;
  auto icc = take_icc(d);
  if (!icc) return icc.error();
  raster.icc = std::move(*icc);
  raster.orientation = orientation_from_markers(d.cinfo);

  // Colour JPEGs are decoded straight to RGBA (alpha 255), the layout every
  // photo ends in, so no second whole-image pass expands them.
  J_COLOR_SPACE out_space = JCS_EXT_RGBA;
  raster.layout = SampleLayout::Rgba;
  std::size_t file_channels = 3;
  if (d.cinfo.num_components == 1) {
    out_space = JCS_GRAYSCALE;
    raster.layout = SampleLayout::Gray;
    file_channels = 1;
  } else if (d.cinfo.num_components == 4) {
    out_space = JCS_CMYK;
    // Adobe applications write CMYK JPEGs with every sample inverted and mark
    // them with their APP14 segment.
    raster.layout = d.cinfo.saw_Adobe_marker ? SampleLayout::CmykInverted : SampleLayout::Cmyk;
    file_channels = 4;
  }
  // A progressive file also keeps every DCT coefficient (2 bytes per sample)
  // until the last scan.
  const std::size_t bytes_per_pixel = file_channels * (d.cinfo.progressive_mode ? 3 : 1);
  if (auto refused = decode_refusal(d.cinfo.image_width, d.cinfo.image_height, bytes_per_pixel)) return *refused;
  if (!start(&d, out_space)) return message_of(d);

  raster.width = d.cinfo.output_width;
  raster.height = d.cinfo.output_height;
  const std::size_t stride = std::size_t{raster.width} * samples_per_pixel(raster.layout);
  // libjpeg writes the rows on this thread: their pages are touched by the
  // workers first.
  raster.samples = gpu::zeroed_in_parallel<std::uint8_t>(stride * raster.height);
  if (!read_pixels(&d, raster.samples.data(), stride)) return message_of(d);
  return raster;
}

Expected<std::optional<color::IccBytes>, std::string> read_jpeg_icc(std::span<const std::uint8_t> bytes) {
  JpegDecompressor d;
  if (!read_header(&d, bytes.data(), bytes.size())) return message_of(d);
  return take_icc(d);
}

}  // namespace vornel::image_decoders
