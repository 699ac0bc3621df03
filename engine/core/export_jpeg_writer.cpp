#include <csetjmp>
#include <cstdio>
#include <cstdlib>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "core/export_writers.h"

namespace vornel::export_writers {
namespace {

struct JpegErrorTrap {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void leave_on_error(j_common_ptr cinfo) {
  auto* trap = reinterpret_cast<JpegErrorTrap*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, trap->message);
  std::longjmp(trap->jump, 1);
}

// Only plain C objects live between setjmp and any longjmp, so no destructor is
// skipped when libjpeg bails out.
bool compress(const std::uint8_t* rgb, std::uint32_t width, std::uint32_t height, int quality,
              const color::IccBytes& icc, unsigned char** out, unsigned long* out_size,
              JpegErrorTrap* trap) {
  jpeg_compress_struct cinfo;
  cinfo.err = jpeg_std_error(&trap->manager);
  trap->manager.error_exit = leave_on_error;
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
  jpeg_start_compress(&cinfo, TRUE);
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
                       std::uint32_t height, int quality, const color::IccBytes& icc) {
  JpegErrorTrap trap{};
  unsigned char* out = nullptr;
  unsigned long out_size = 0;
  const bool written = compress(rgb8.data(), width, height, quality, icc, &out, &out_size, &trap);
  FileBytes bytes;
  if (written) bytes.assign(out, out + out_size);
  std::free(out);
  if (!written) return std::string(trap.message);
  return bytes;
}

}  // namespace vornel::export_writers
