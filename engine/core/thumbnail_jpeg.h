#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/expected.h"
#include "core/rawd.h"
#include "core/triangle_resize.h"

// A RAW file's embedded preview as a small JPEG, for browsers that show many
// photos without opening them.
namespace vornel::raw {

struct ThumbnailJpeg {
  std::vector<std::uint8_t> jpeg;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The size a preview of width × height gets for `long_edge` (0: its own size):
// the reduced box, then the largest size of the preview's aspect inside it.
ReducedSize thumbnail_size(std::uint32_t width, std::uint32_t height, std::uint32_t long_edge);

// Asks the decoder for the file's preview, scales it to `long_edge` and
// encodes it as a quality-75 JPEG without chroma subsampling. Failures are
// the texts the thumbnail call answers.
Expected<ThumbnailJpeg, std::string> raw_thumbnail_jpeg(std::span<const std::uint8_t> file, std::uint32_t long_edge,
                                                        rawd::DecoderClient &decoder = rawd::shared_decoder());

}  // namespace vornel::raw
