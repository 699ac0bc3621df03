#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "support/image_fixtures.h"

namespace vornel::test {

// What a codec library reads back from an encoded file, samples untouched
// (16-bit samples as native integers).
struct ReadBack {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int channels = 0;
  int bits = 0;
  std::vector<std::uint16_t> samples{};
  std::optional<Bytes> icc{};
  int tiff_photometric = -1;
  int tiff_compression = -1;
};

std::optional<ReadBack> read_back_png(const Bytes &file);
std::optional<ReadBack> read_back_tiff(const Bytes &file);
std::optional<ReadBack> read_back_jpeg(const Bytes &file);

}  // namespace vornel::test
