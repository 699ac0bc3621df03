/*
 * Builds small DNG files with libtiff. The preview, a JPEG stream or plain RGB, goes into the
 * first directory, and the mosaic of the requested scene into a second one that hangs from it as a
 * sub-directory, so the two must be written in that order. libtiff works on a named temporary
 * file, which is read back into memory and then removed, also when writing throws.
 */
#include "support/synthetic_dng.h"

#include <jpeglib.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vornel::test {
namespace {

constexpr ttag_t kOpcodeList2 = 51009;
constexpr ttag_t kOpcodeList3 = 51022;

// Compresses a one-colour image by handing libjpeg the same row until it has taken all the
// scanlines.
std::vector<std::uint8_t> encode_jpeg(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 3> rgb) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr jerr{};
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char *buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates this buffer and may replace it as the stream grows, so buffer and size are
  // final only after jpeg_finish_compress, and the memory must be freed here.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so that is set first. They also reset the quality, so
  // jpeg_set_quality has to come after them.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<std::uint8_t> row(std::size_t{width} * 3);
  for (std::uint32_t x = 0; x < width; ++x) std::copy(rgb.begin(), rgb.end(), row.begin() + 3 * x);
  while (cinfo.next_scanline < height) {
    JSAMPROW pointer = row.data();
    jpeg_write_scanlines(&cinfo, &pointer, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<std::uint8_t> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

void require(bool ok, const char *what) {
  if (!ok) throw std::runtime_error(std::string("synthetic DNG: ") + what);
}

void register_opcode_tags(TIFF *tif) {
  static const TIFFFieldInfo kFields[] = {
      {kOpcodeList2, TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_UNDEFINED, FIELD_CUSTOM, 1, 1,
       const_cast<char *>("OpcodeList2")},
      {kOpcodeList3, TIFF_VARIABLE2, TIFF_VARIABLE2, TIFF_UNDEFINED, FIELD_CUSTOM, 1, 1,
       const_cast<char *>("OpcodeList3")},
  };
  // TIFFMergeFieldInfo returns 0 on success, unlike TIFFWriteDirectory, which returns 1.
  require(TIFFMergeFieldInfo(tif, kFields, 2) == 0, "registering the opcode-list tags");
}

// The luma sampling factors of a JPEG stream (from its start-of-frame
// marker), which a TIFF directory holding the stream must repeat; 4:2:0, as
// libjpeg writes by default, when the stream does not say.
std::array<std::uint16_t, 2> jpeg_luma_sampling(const std::vector<std::uint8_t> &jpeg) {
  // Starts after the two-byte start-of-image marker and walks from segment to segment. The bound
  // keeps the furthest byte read, at i + 11, inside the stream.
  for (std::size_t i = 2; i + 11 < jpeg.size();) {
    if (jpeg[i] != 0xFF) break;
    const std::uint8_t marker = jpeg[i + 1];
    const std::size_t length = std::size_t{jpeg[i + 2]} << 8 | jpeg[i + 3];
    // After the marker and length come the precision (1 byte), height (2), width (2), component
    // count (1) and first component's id (1), which puts its sampling byte at offset 11. A byte of
    // 0x21 gives 2 horizontally and 1 vertically.
    if (marker >= 0xC0 && marker <= 0xC2) {
      const std::uint8_t factors = jpeg[i + 11];
      return {static_cast<std::uint16_t>(factors >> 4), static_cast<std::uint16_t>(factors & 0x0F)};
    }
    // The stored length counts its own two bytes but not the marker's: a segment at 2 with length
    // 16 leads to 20.
    i += 2 + length;
  }
  return {2, 2};
}

// Writes the directory that readers meet first, so the camera's name, colour tags and orientation
// go here rather than beside the mosaic. An empty jpeg selects uncompressed pixels.
void write_preview_directory(TIFF *tif, const SyntheticDngOptions &options, std::vector<std::uint8_t> &jpeg) {
  std::uint8_t dng_version[4] = {1, 4, 0, 0};
  TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, options.preview_width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, options.preview_height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // One strip spans the full height, so both branches below write the whole preview as strip 0.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, options.preview_height);
  TIFFSetField(tif, TIFFTAG_MAKE, options.make.c_str());
  TIFFSetField(tif, TIFFTAG_MODEL, options.model.c_str());
  TIFFSetField(tif, TIFFTAG_ORIENTATION, options.orientation);
  TIFFSetField(tif, TIFFTAG_DNGVERSION, dng_version);
  TIFFSetField(tif, TIFFTAG_UNIQUECAMERAMODEL, (options.make + " " + options.model).c_str());
  TIFFSetField(tif, TIFFTAG_COLORMATRIX1, 9, options.color_matrix.data());
  TIFFSetField(tif, TIFFTAG_CALIBRATIONILLUMINANT1, 21);  // D65
  TIFFSetField(tif, TIFFTAG_ASSHOTNEUTRAL, 3, options.as_shot_neutral.data());
  TIFFSetField(tif, TIFFTAG_BASELINEEXPOSURE, static_cast<double>(options.baseline_exposure));
  // Announcing one sub-directory makes libtiff write the next directory as that one and put its
  // real offset in place of this zero.
  toff_t sub_ifd = 0;
  TIFFSetField(tif, TIFFTAG_SUBIFD, 1, &sub_ifd);
  if (!jpeg.empty()) {
    // The strip holds a whole JPEG stream, as cameras store their previews.
    // Cameras store these previews as YCbCr JPEGs and say so, so that TIFF
    // readers decode the strip with the stream's own sampling.
    const auto sampling = jpeg_luma_sampling(jpeg);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
    TIFFSetField(tif, TIFFTAG_JPEGTABLESMODE, 0);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
    TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, sampling[0], sampling[1]);
    // The raw call stores the bytes as they are; TIFFWriteEncodedStrip would take them for pixels
    // and compress them again.
    require(TIFFWriteRawStrip(tif, 0, jpeg.data(), static_cast<tmsize_t>(jpeg.size())) >= 0, "writing the preview");
  } else {
    std::vector<std::uint8_t> pixels(std::size_t{options.preview_width} * options.preview_height * 3);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = options.preview_rgb[i % 3];
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    require(TIFFWriteEncodedStrip(tif, 0, pixels.data(), static_cast<tmsize_t>(pixels.size())) >= 0,
            "writing the preview");
  }
  require(TIFFWriteDirectory(tif) == 1, "writing the first directory");
}

void write_raw_directory(TIFF *tif, const SyntheticDngOptions &options) {
  std::uint16_t repeat[2] = {2, 2};
  float black = options.black_level;
  std::uint32_t white = options.white_level;
  TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, options.width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, options.height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, 32803);  // CFA
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, options.height);
  TIFFSetField(tif, TIFFTAG_CFAREPEATPATTERNDIM, repeat);
  TIFFSetField(tif, TIFFTAG_CFAPATTERN, 4, options.cfa.data());
  // Black and white levels are counted arrays to libtiff, so even a single value is passed with a
  // count and an address.
  TIFFSetField(tif, TIFFTAG_BLACKLEVEL, 1, &black);
  TIFFSetField(tif, TIFFTAG_WHITELEVEL, 1, &white);
  // Each new directory starts from libtiff's own tag set, so the opcode
  // tags are made known here, right before they are used.
  register_opcode_tags(tif);
  if (options.opcode_list2)
    TIFFSetField(tif, kOpcodeList2, static_cast<std::uint32_t>(options.opcode_list2->size()),
                 options.opcode_list2->data());
  if (options.opcode_list3)
    TIFFSetField(tif, kOpcodeList3, static_cast<std::uint32_t>(options.opcode_list3->size()),
                 options.opcode_list3->data());

  std::vector<std::uint16_t> mosaic(std::size_t{options.width} * options.height);
  for (std::uint32_t y = 0; y < options.height; ++y)
    for (std::uint32_t x = 0; x < options.width; ++x) {
      // The low bits of x and y pick the cell of the 2 by 2 tile. With the default tile, pixel (1,
      // 1) reads cell 3, which is channel 2, blue.
      std::uint8_t channel = options.cfa[(y % 2) * 2 + (x % 2)];
      // The sum is held in 32 bits so that it cannot wrap before it is clamped. With the default
      // levels, 1500 becomes 1756, while 20000 becomes 20256 and is cut to 16383.
      std::uint32_t value = options.black_level + options.scene(x, y)[channel];
      mosaic[std::size_t{y} * options.width + x] =
          static_cast<std::uint16_t>(std::min<std::uint32_t>(value, options.white_level));
    }
  require(
      TIFFWriteEncodedStrip(tif, 0, mosaic.data(), static_cast<tmsize_t>(mosaic.size() * sizeof(std::uint16_t))) >= 0,
      "writing the mosaic");
  require(TIFFWriteDirectory(tif) == 1, "writing the raw directory");
}

std::vector<std::uint8_t> read_file(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

SyntheticDng make_synthetic_dng(const SyntheticDngOptions &options) {
  SyntheticDng dng;
  // Given bytes win over preview_is_jpeg. If neither applies, preview_jpeg stays empty, which is
  // what selects the uncompressed preview.
  if (options.preview_jpeg_bytes)
    dng.preview_jpeg = *options.preview_jpeg_bytes;
  else if (options.preview_is_jpeg)
    dng.preview_jpeg = encode_jpeg(options.preview_width, options.preview_height, options.preview_rgb);

  char path[] = "/tmp/vornel-synthetic-XXXXXX.dng";
  // The 4 is the length of the .dng suffix, which mkstemps must skip to find the X characters it
  // replaces. Only the name is needed afterwards, as TIFFOpen opens the file itself.
  int fd = ::mkstemps(path, 4);
  require(fd >= 0, "creating a temporary file");
  ::close(fd);
  TIFF *tif = TIFFOpen(path, "w");
  try {
    require(tif != nullptr, "opening the temporary file");
    write_preview_directory(tif, options, dng.preview_jpeg);
    write_raw_directory(tif, options);
  } catch (...) {
    // The handle is null here when TIFFOpen itself failed; the temporary file exists even then and
    // has to go.
    if (tif != nullptr) TIFFClose(tif);
    std::filesystem::remove(path);
    throw;
  }
  // Closing flushes what libtiff still holds, so it must come before the file is read back.
  TIFFClose(tif);
  dng.bytes = read_file(path);
  std::filesystem::remove(path);
  return dng;
}

void write_file(const std::string &path, const std::vector<std::uint8_t> &bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace vornel::test
