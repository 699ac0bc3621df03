#pragma once

// Adaptive homogeneity-directed demosaicing of a Bayer mosaic (Hirakawa and
// Parks, 2005): every pixel is interpolated twice, once along its row and
// once along its column; the one whose neighbourhood stays more uniform in
// CIELAB wins, and where neither does the two are averaged. Black
// subtraction and white-balance scaling happen as the mosaic is read.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace vornel::rawd {

// A Bayer sensor's raw samples as the demosaic reads them. Each entry of the
// per-position tables is for one place of the 2 × 2 tile, (row & 1) × 2 +
// (column & 1), counted from the first sample.
struct BayerMosaic {
  const std::uint16_t *samples = nullptr;  // the first row's first sample
  std::size_t row_stride = 0;              // samples from one row to the next
  std::uint32_t width = 0;                 // at least kMinBayerSide each
  std::uint32_t height = 0;
  std::array<std::uint8_t, 4> colour{};  // 0 red, 1 green, 2 blue
  std::array<std::uint16_t, 4> black{};  // subtracted, never below 0
  std::array<float, 4> scale{};          // then multiplied, clipped to 65535
};

inline constexpr std::uint32_t kMinBayerSide = 8;

// Camera RGB to CIE XYZ, each row divided by the D65 white's value: judges
// which interpolation is more uniform, never changes a colour.
using XyzFromCamera = std::array<std::array<float, 3>, 3>;

// Whether the tile has one red, one blue and two greens on a diagonal.
bool is_bayer_tile(const std::array<std::uint8_t, 4> &colour);

// Demosaics `mosaic` into `rgb16`: width × height pixels of red, green and
// blue little-endian uint16, rows from the top. Bands of rows run in
// parallel and each writes its own rows, so `rgb16` need not be touched
// before.
void demosaic_bayer(const BayerMosaic &mosaic, const XyzFromCamera &xyz_from_camera, std::span<std::uint8_t> rgb16);

// The same a band of rows at a time, the workers' planes kept from one band
// to the next. Copies share the planes; the mosaic's samples must outlive
// them all.
class BayerDemosaic {
 public:
  BayerDemosaic(const BayerMosaic &mosaic, const XyzFromCamera &xyz_from_camera);
  // Rows [begin, end), which `rgb16` holds from its start.
  void rows(std::uint32_t begin, std::uint32_t end, std::span<std::uint8_t> rgb16) const;

 private:
  struct Workspace;
  BayerMosaic mosaic_;
  XyzFromCamera xyz_;
  std::shared_ptr<Workspace> workspace_;
};

}  // namespace vornel::rawd
