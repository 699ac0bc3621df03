#pragma once

// Tiny DNG files made at test time: a 16-bit Bayer mosaic of a scene the test
// chooses, the colour tags a RAW developer needs, an orientation, an embedded
// JPEG preview and, when asked, DNG opcode lists (OpcodeList2 and OpcodeList3,
// made with support/dng_opcode_builder.h).

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vornel::test {

// Linear sensor values above black for red, green and blue at a pixel.
using SceneFn = std::function<std::array<std::uint16_t, 3>(std::uint32_t x, std::uint32_t y)>;

struct SyntheticDngOptions {
  std::uint32_t width = 64;  // of the mosaic; keep both even
  std::uint32_t height = 48;
  // The 2 × 2 CFA tile in the TIFF codes (0 red, 1 green, 2 blue), row by row.
  std::array<std::uint8_t, 4> cfa{0, 1, 1, 2};
  SceneFn scene = [](std::uint32_t, std::uint32_t) { return std::array<std::uint16_t, 3>{1000, 2000, 1500}; };
  std::uint16_t black_level = 256;
  std::uint16_t white_level = 16383;
  std::uint16_t orientation = 1;  // EXIF code
  std::string make = "Vornel";
  std::string model = "Synthetic One";
  // XYZ to camera, rows per camera channel.
  std::array<float, 9> color_matrix{0.9f, -0.3f, -0.1f, -0.4f, 1.2f, 0.2f, -0.05f, 0.15f, 0.7f};
  std::array<float, 3> as_shot_neutral{0.5f, 1.0f, 0.8f};
  float baseline_exposure = 0;
  // The embedded preview, this size and filled with this colour: a JPEG as
  // cameras store it, or uncompressed 8-bit RGB.
  bool preview_is_jpeg = true;
  std::uint32_t preview_width = 32;
  std::uint32_t preview_height = 24;
  std::array<std::uint8_t, 3> preview_rgb{200, 120, 40};
  // A JPEG embedded exactly as given in place of the one-colour preview
  // (preview_width and preview_height must be its size).
  std::optional<std::vector<std::uint8_t>> preview_jpeg_bytes;
  std::optional<std::vector<std::uint8_t>> opcode_list2;
  std::optional<std::vector<std::uint8_t>> opcode_list3;
};

struct SyntheticDng {
  std::vector<std::uint8_t> bytes;         // the whole file
  std::vector<std::uint8_t> preview_jpeg;  // exactly as embedded; empty for an uncompressed one
};

// Builds the DNG in memory (through a temporary file that is removed).
// Throws std::runtime_error when libtiff or libjpeg refuse.
SyntheticDng make_synthetic_dng(const SyntheticDngOptions &options = {});

// Writes `bytes` to `path`.
void write_file(const std::string &path, const std::vector<std::uint8_t> &bytes);

}  // namespace vornel::test
