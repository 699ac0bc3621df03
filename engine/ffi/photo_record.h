#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "core/image_loaded.h"
#include "core/raw_photo.h"

namespace vornel::ffi {

// The pixels a photo is graded from: an opened RAW, developed when needed,
// or a decoded ordinary image.
using PhotoSource = std::variant<raw::RawPhoto, LoadedImage>;

// Ordinary images longer than this on either side also keep a reduced copy
// for small renders.
inline constexpr std::uint32_t kPreviewLongEdge = 1600;

// One opened photo of the session's registry.
struct PhotoRecord {
  PhotoSource source;                  // full size
  std::optional<PhotoSource> preview;  // ordinary images above kPreviewLongEdge only
  std::string path;                    // as given at open
};

// The reduced copy of an ordinary image whose longer side exceeds
// kPreviewLongEdge, in the same profile; nothing for every other source.
std::optional<PhotoSource> preview_of(const PhotoSource &source);

std::uint32_t source_width(const PhotoSource &source);
std::uint32_t source_height(const PhotoSource &source);

}  // namespace vornel::ffi
