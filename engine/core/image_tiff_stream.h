#pragma once

#include <tiffio.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vornel {

// A TIFF file in memory, read from borrowed bytes or written into a growing
// buffer, with libtiff's complaints kept per file instead of going to stderr.
struct TiffMemoryStream {
  std::span<const std::uint8_t> source;       // reading
  std::vector<std::uint8_t> *sink = nullptr;  // writing
  std::uint64_t position = 0;
  std::string error;  // libtiff's first error message
};

struct TiffCloser {
  void operator()(TIFF *tiff) const { TIFFClose(tiff); }
};
using TiffHandle = std::unique_ptr<TIFF, TiffCloser>;

// mode is "r" or "w"; max_single_alloc bounds any one allocation libtiff makes
// (0 leaves libtiff's own default). The stream must outlive the handle.
TiffHandle open_tiff_memory(TiffMemoryStream &stream, const char *mode, std::int64_t max_single_alloc);

}  // namespace vornel
