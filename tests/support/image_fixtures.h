#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace vornel::test {

using Bytes = std::vector<std::uint8_t>;

// A TIFF-structured EXIF block whose first directory holds one Orientation
// entry (and nothing else).
Bytes exif_with_orientation(std::uint16_t orientation, bool big_endian = false);

struct JpegFixture {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  int components = 3;           // 1 grey, 3 RGB, 4 CMYK (written with Adobe's inversion)
  Bytes samples{};              // width × height × components
  std::optional<Bytes> icc{};   // written as APP2 ICC_PROFILE segments, valid or not
  std::optional<Bytes> exif{};  // a TIFF block, written as APP1 "Exif\0\0" + block
  bool progressive = false;
  int quality = 98;
  // Three components only: the luma's sampling factors (chroma is 1 × 1;
  // libjpeg's default is 4:2:0), samples handed over as YCbCr rather than
  // RGB, and a stream kept as RGB without the colour transform.
  int luma_across = 2;
  int luma_down = 2;
  bool samples_are_ycbcr = false;
  bool stored_as_rgb = false;
  unsigned restart_mcus = 0;  // a restart marker every that many MCUs
};
Bytes make_jpeg(const JpegFixture &fixture);

struct PngFixture {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  int color_type = 2;  // PNG colour type: 0 grey, 2 RGB, 4 grey+alpha, 6 RGBA
  int bit_depth = 8;   // 8 or 16 (16-bit samples big-endian in `samples`)
  Bytes samples{};
  std::optional<Bytes> icc{};
  std::optional<Bytes> exif{};  // eXIf chunk (a TIFF block)
};
Bytes make_png(const PngFixture &fixture);

// Lossless WebP of RGBA pixels, with ICCP and EXIF chunks when given.
Bytes make_webp(std::uint32_t width, std::uint32_t height, const Bytes &rgba, const std::optional<Bytes> &icc,
                const std::optional<Bytes> &exif);

// Lossy WebP of RGB pixels: a simple file, RIFF header and one VP8 chunk.
Bytes make_lossy_webp(std::uint32_t width, std::uint32_t height, const Bytes &rgb);

struct TiffFixture {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  int samples_per_pixel = 3;
  int bits = 8;  // 8 or 16 (16-bit samples native-endian in `samples`)
  Bytes samples{};
  std::uint16_t orientation = 1;
  std::optional<Bytes> icc{};
  bool straight_alpha = false;  // with 4 samples: unassociated rather than premultiplied
  bool big_endian = false;
};
Bytes make_tiff(const TiffFixture &fixture);

// Profiles for decode tests that Little CMS does not ship ready-made.
Bytes gray_gamma_profile(double gamma);
// A CMYK input profile (CMYK → Lab table) that renders ink by the plain
// subtractive formula.
Bytes simple_cmyk_profile();

// The start of a HEIC file, enough for metadata readers to take it for one:
// an ftyp box of the heic brand, then a free box; no image.
Bytes heic_file_start();

}  // namespace vornel::test
