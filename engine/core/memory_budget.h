#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// How much memory a photo may make the engine plan for. A small file can
// announce a huge picture (a few kilobytes of lossless WebP describe 121
// megapixels of one colour), and every later render and export of it holds
// several full-size planes at once: a photo whose peak would not fit this
// machine is refused at open, before anything of its size is allocated.
namespace vornel::memory {

// The peak bytes per pixel of the heaviest call a photo goes through (a
// 16-bit TIFF export: the decoded and half-float sources, the grade and
// finish targets, the float read-back, the resized copy and the encoder's
// rows), for ordinary images and for RAW scenes, whose developed frame and
// float scene come on top.
inline constexpr std::uint64_t kImagePeakBytesPerPixel = 68;
inline constexpr std::uint64_t kRawPeakBytesPerPixel = 77;

// Three quarters of the physical memory, leaving the rest to the system,
// the application and the RAW decoder.
std::uint64_t budget();

// Replaces the budget (none restores the machine's own); for tests that
// must not allocate gigabytes to see a refusal.
void set_budget(std::optional<std::uint64_t> bytes);

// "image is too large to process here (121 MP needs about 8.2 GB)" when a
// picture of this size would pass the budget; none when it fits.
std::optional<std::string> refusal(std::uint64_t width, std::uint64_t height, std::uint64_t peak_bytes_per_pixel);

// The same text whatever the budget, for a picture refused on its size by
// another limit: every size refusal names the megapixels and the memory.
std::string too_large(std::uint64_t width, std::uint64_t height, std::uint64_t peak_bytes_per_pixel);

// Whether a message is one of these size refusals, which callers show as
// they stand rather than as a damaged file.
bool is_size_refusal(std::string_view message);

}  // namespace vornel::memory
