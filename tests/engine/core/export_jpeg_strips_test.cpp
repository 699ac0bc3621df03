// Large JPEGs are encoded as strips in parallel and joined as restart
// intervals: the file must decode to exactly what the same pixels encoded in
// one piece decode to.

#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

#include "core/export_writers.h"
#include "core/image_decode.h"

namespace vornel {
namespace {

// The same settings as the export writer, in one piece, without a profile.
std::vector<std::uint8_t> one_piece(const std::vector<std::uint8_t> &rgb, std::uint32_t width, std::uint32_t height,
                                    int quality, export_writers::JpegChroma chroma) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char *out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  if (chroma == export_writers::JpegChroma::Full)
    for (int c = 0; c < cinfo.num_components; ++c)
      cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < height) {
    JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + std::size_t{cinfo.next_scanline} * width * 3);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<std::uint8_t> bytes(out, out + size);
  std::free(out);
  return bytes;
}

std::vector<std::uint8_t> decoded(const std::vector<std::uint8_t> &file) {
  auto image = decode_ldr_image(file, "jpg");
  EXPECT_TRUE(image.has_value());
  return image ? std::vector<std::uint8_t>(image->rgba.begin(), image->rgba.end()) : std::vector<std::uint8_t>{};
}

TEST(JpegStrips, DecodeExactlyAsOnePiece) {
  struct Case {
    std::uint32_t width, height;
    export_writers::JpegChroma chroma;
  };
  // Sizes off the MCU grid at both edges, a short last strip, both chroma modes.
  for (const Case c :
       {Case{1501, 801, export_writers::JpegChroma::Halved}, Case{1024, 1030, export_writers::JpegChroma::Full},
        Case{2000, 600, export_writers::JpegChroma::Halved}}) {
    std::vector<std::uint8_t> rgb(std::size_t{c.width} * c.height * 3);
    for (std::uint32_t y = 0; y < c.height; ++y)
      for (std::uint32_t x = 0; x < c.width; ++x)
        for (std::uint32_t ch = 0; ch < 3; ++ch)
          rgb[(std::size_t{y} * c.width + x) * 3 + ch] =
              static_cast<std::uint8_t>((x * (ch + 1) + y * (3 - ch) + ((x * 7919u) ^ (y * 104729u)) % 37) & 0xff);
    const auto strips = export_writers::write_jpeg(rgb, c.width, c.height, 90, {}, c.chroma);
    ASSERT_TRUE(strips) << c.width;
    const std::vector<std::uint8_t> expected = decoded(one_piece(rgb, c.width, c.height, 90, c.chroma));
    EXPECT_EQ(decoded(*strips), expected) << c.width << "x" << c.height;
  }
}

}  // namespace
}  // namespace vornel
