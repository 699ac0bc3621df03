#include <tbb/parallel_for.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/export_writers.h"
#include "core/image_jpeg_error.h"

namespace vornel::export_writers {
namespace {

// Only plain C objects live between setjmp and any longjmp, so no destructor is
// skipped when libjpeg bails out.
bool compress(const std::uint8_t *rgb, std::uint32_t width, std::uint32_t height, int quality,
              const color::IccBytes &icc, JpegChroma chroma, unsigned char **out, unsigned long *out_size,
              JpegErrorTrap *trap) {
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
  if (!icc.empty()) jpeg_write_icc_profile(&cinfo, icc.data(), static_cast<unsigned int>(icc.size()));
  const std::size_t stride = std::size_t{width} * 3;
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rgb + cinfo.next_scanline * stride);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

// One encoded image in libjpeg's memory buffer, or the codec's message.
struct Encoded {
  FileBytes bytes;
  std::string error;
};

// Encodes rows [first, first + height) of the picture as an image of its own.
Encoded encode(const Rgb8Rows &rows, std::uint32_t first, std::uint32_t width, std::uint32_t height, int quality,
               const color::IccBytes &icc, JpegChroma chroma) {
  // Every sample is written by `rows` before the codec reads it.
  const std::unique_ptr<std::uint8_t[]> rgb(new std::uint8_t[std::size_t{width} * height * 3]);
  rows(first, first + height, rgb.get());
  JpegErrorTrap trap{};
  unsigned char *out = nullptr;
  unsigned long out_size = 0;
  const bool written = compress(rgb.get(), width, height, quality, icc, chroma, &out, &out_size, &trap);
  Encoded encoded;
  if (written) encoded.bytes.assign(out, out + out_size);
  std::free(out);
  if (!written) encoded.error = trap.message;
  return encoded;
}

// Where the marker segments of a baseline file lie: the frame header's
// height field, the scan header, and its end, where entropy data begins.
struct Layout {
  std::size_t height_at = 0;
  std::size_t scan_at = 0;
  std::size_t scan_data_at = 0;
};

std::optional<Layout> layout_of(const FileBytes &file) {
  Layout layout;
  std::size_t at = 2;  // past SOI
  while (at + 4 <= file.size() && file[at] == 0xFF) {
    const std::uint8_t marker = file[at + 1];
    const std::size_t length = std::size_t{file[at + 2]} << 8 | file[at + 3];
    if (marker == 0xC0) layout.height_at = at + 5;
    if (marker == 0xDA) {
      layout.scan_at = at;
      layout.scan_data_at = at + 2 + length;
      return layout.height_at != 0 && layout.scan_data_at + 2 <= file.size() ? std::optional(layout) : std::nullopt;
    }
    at += 2 + length;
  }
  return std::nullopt;
}

// Rows of MCUs per strip and the restart interval (in MCUs) that makes
// each strip exactly one interval; nothing when one strip is all there is.
struct Strips {
  std::uint32_t rows = 0;
  std::uint32_t interval = 0;
};

constexpr std::uint64_t kPixelsWorthSplitting = 1u << 20;
constexpr std::uint32_t kStripsPerImage = 32;

std::optional<Strips> strips_for(std::uint32_t width, std::uint32_t height, JpegChroma chroma) {
  if (std::uint64_t{width} * height < kPixelsWorthSplitting) return std::nullopt;
  const std::uint32_t mcu = chroma == JpegChroma::Halved ? 16 : 8;
  const std::uint32_t mcus_per_row = (width + mcu - 1) / mcu;
  const std::uint32_t mcu_rows = (height + mcu - 1) / mcu;
  std::uint32_t rows_per_strip = std::max<std::uint32_t>(1, mcu_rows / kStripsPerImage);
  rows_per_strip = std::min<std::uint32_t>(rows_per_strip, 65535 / mcus_per_row);
  if (rows_per_strip == 0 || rows_per_strip >= mcu_rows) return std::nullopt;
  return Strips{rows_per_strip * mcu, rows_per_strip * mcus_per_row};
}

// Large images are encoded as strips of whole MCU rows in parallel, each
// its own small image with the same tables, and joined as the restart
// intervals of one file: every strip starts with fresh DC predictions, as a
// restart does, so the coefficients and the decoded pixels are exactly those
// of a file encoded in one piece.
WriteResult write_strips(const Rgb8Rows &rows, std::uint32_t width, std::uint32_t height, int quality,
                         const color::IccBytes &icc, JpegChroma chroma, Strips strips) {
  const std::uint32_t count = (height + strips.rows - 1) / strips.rows;
  std::vector<Encoded> encoded(count);
  tbb::parallel_for(std::uint32_t{0}, count, [&](std::uint32_t i) {
    const std::uint32_t first = i * strips.rows;
    const std::uint32_t strip_rows = std::min(strips.rows, height - first);
    // Only the first strip's headers are kept, so the others carry no profile.
    encoded[i] = encode(rows, first, width, strip_rows, quality, i == 0 ? icc : color::IccBytes{}, chroma);
  });
  for (const Encoded &strip : encoded)
    if (!strip.error.empty()) return strip.error;

  std::vector<Layout> layouts;
  std::size_t total = 8;  // the restart-interval segment; the first strip brings SOI and EOI
  for (const Encoded &strip : encoded) {
    const std::optional<Layout> layout = layout_of(strip.bytes);
    if (!layout) return std::string("unexpected JPEG layout");
    layouts.push_back(*layout);
    total += strip.bytes.size();
  }

  const FileBytes &head = encoded[0].bytes;
  const Layout &head_layout = layouts[0];
  FileBytes file;
  file.reserve(total);
  // Headers up to the scan's, with the whole height and the interval.
  const auto head_at = [&](std::size_t at) { return head.begin() + static_cast<std::ptrdiff_t>(at); };
  file.insert(file.end(), head.begin(), head_at(head_layout.scan_at));
  file[head_layout.height_at] = static_cast<std::uint8_t>(height >> 8);
  file[head_layout.height_at + 1] = static_cast<std::uint8_t>(height & 0xFF);
  const std::uint8_t restart[] = {0xFF,
                                  0xDD,
                                  0x00,
                                  0x04,
                                  static_cast<std::uint8_t>(strips.interval >> 8),
                                  static_cast<std::uint8_t>(strips.interval & 0xFF)};
  file.insert(file.end(), std::begin(restart), std::end(restart));
  file.insert(file.end(), head_at(head_layout.scan_at), head_at(head_layout.scan_data_at));
  for (std::uint32_t i = 0; i < count; ++i) {
    const FileBytes &strip = encoded[i].bytes;
    // Entropy data without the strip's EOI, then RSTn (n = i mod 8) between strips.
    file.insert(file.end(), strip.begin() + static_cast<std::ptrdiff_t>(layouts[i].scan_data_at), strip.end() - 2);
    if (i + 1 < count) {
      file.push_back(0xFF);
      file.push_back(static_cast<std::uint8_t>(0xD0 + i % 8));
    }
  }
  file.push_back(0xFF);
  file.push_back(0xD9);
  return file;
}

}  // namespace

WriteResult write_jpeg(const Rgb8Rows &rows, std::uint32_t width, std::uint32_t height, int quality,
                       const color::IccBytes &icc, JpegChroma chroma) {
  if (const std::optional<Strips> strips = strips_for(width, height, chroma))
    return write_strips(rows, width, height, quality, icc, chroma, *strips);
  Encoded encoded = encode(rows, 0, width, height, quality, icc, chroma);
  if (!encoded.error.empty()) return encoded.error;
  return std::move(encoded.bytes);
}

WriteResult write_jpeg(std::span<const std::uint8_t> rgb8, std::uint32_t width, std::uint32_t height, int quality,
                       const color::IccBytes &icc, JpegChroma chroma) {
  const std::size_t stride = std::size_t{width} * 3;
  const Rgb8Rows rows = [&](std::uint32_t begin, std::uint32_t end, std::uint8_t *out) {
    std::copy(rgb8.begin() + static_cast<std::ptrdiff_t>(begin * stride),
              rgb8.begin() + static_cast<std::ptrdiff_t>(end * stride), out);
  };
  return write_jpeg(rows, width, height, quality, icc, chroma);
}

}  // namespace vornel::export_writers
