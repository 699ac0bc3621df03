#include <cstdlib>

#include "core/export_writers.h"
#include "core/image_jpeg_error.h"

namespace vornel::export_writers {
namespace {

// Only plain C objects live between setjmp and any longjmp, so no destructor is
// skipped when libjpeg bails out.
bool compress(const std::uint8_t* rgb, std::uint32_t width, std::uint32_t height, int quality,
              const color::IccBytes& icc, JpegChroma chroma, unsigned char** out,
              unsigned long* out_size, JpegErrorTrap* trap) {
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
  jpeg_set_quality(&cinfo, quality, TRUE);
  if (chroma == JpegChroma::Full) {
    for (int c = 0; c < cinfo.num_components; ++c) {
      cinfo.comp_info[c].h_samp_factor = 1;
      cinfo.comp_info[c].v_samp_factor = 1;
    }
  }
  jpeg_start_compress(&cinfo, TRUE);
  if (!icc.empty())
    jpeg_write_icc_profile(&cinfo, icc.data(), static_cast<unsigned int>(icc.size()));
  const std::size_t stride = std::size_t{width} * 3;
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rgb + cinfo.next_scanline * stride);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

}  // namespace

WriteResult write_jpeg(std::span<const std::uint8_t> rgb8, std::uint32_t width,
                       std::uint32_t height, int quality, const color::IccBytes& icc,
                       JpegChroma chroma) {
  JpegErrorTrap trap{};
  unsigned char* out = nullptr;
  unsigned long out_size = 0;
  const bool written = compress(rgb8.data(), width, height, quality, icc, chroma, &out, &out_size, &trap);
  FileBytes bytes;
  if (written) bytes.assign(out, out + out_size);
  std::free(out);
  if (!written) return std::string(trap.message);
  return bytes;
}

}  // namespace vornel::export_writers
