#include "core/export_writers.h"
#include "core/image_tiff_stream.h"
#include "gpu/huge_pages.h"

namespace vornel::export_writers {

WriteResult write_tiff16(std::span<const std::uint16_t> rgb16, std::uint32_t width, std::uint32_t height,
                         const color::IccBytes &icc) {
  FileBytes bytes;
  // The whole file at once: growing it strip by strip would copy it over and over.
  constexpr std::size_t kHeaderRoom = 64 * 1024;
  bytes.reserve(rgb16.size_bytes() + icc.size() + kHeaderRoom);
  gpu::prefer_huge_pages(bytes.data(), bytes.capacity());
  TiffMemoryStream stream;
  stream.sink = &bytes;
  {
    TiffHandle tiff = open_tiff_memory(stream, "w", 0);
    if (!tiff) return stream.error;
    TIFFSetField(tiff.get(), TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff.get(), TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tiff.get(), TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
    TIFFSetField(tiff.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Uncompressed, so no predictor tag: readers take its absence as none.
    TIFFSetField(tiff.get(), TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tiff.get(), TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tiff.get(), TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff.get(), 0));
    TIFFSetField(tiff.get(), TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(icc.size()), icc.data());
    const std::size_t stride = std::size_t{width} * 3;
    for (std::uint32_t y = 0; y < height; ++y) {
      auto *row = const_cast<std::uint16_t *>(rgb16.data() + y * stride);
      if (TIFFWriteScanline(tiff.get(), row, y, 0) < 0) return stream.error;
    }
    if (!TIFFWriteDirectory(tiff.get())) return stream.error;
  }  // closing flushes the last strip and the directory
  if (!stream.error.empty()) return stream.error;
  return bytes;
}

}  // namespace vornel::export_writers
