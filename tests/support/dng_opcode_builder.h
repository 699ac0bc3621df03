#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace vornel::test {

// Builds DNG opcode lists (OpcodeList2 / OpcodeList3) byte by byte, big-endian.
class DngOpcodeListBuilder {
 public:
  // Appends an opcode; `declared_length` overrides the header's parameter length.
  DngOpcodeListBuilder &add(std::uint32_t id, const std::vector<std::uint8_t> &params,
                            std::optional<std::uint32_t> declared_length = std::nullopt);
  // The list with its count (the number of opcodes added unless overridden).
  std::vector<std::uint8_t> build(std::optional<std::uint32_t> count = std::nullopt) const;

 private:
  std::vector<std::uint8_t> body_;
  std::uint32_t added_ = 0;
};

// Big-endian parameter writer.
class BigEndianWriter {
 public:
  BigEndianWriter &u32(std::uint32_t v);
  BigEndianWriter &f32(float v);
  BigEndianWriter &f64(double v);
  const std::vector<std::uint8_t> &bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// A GainMap opcode's parameters; the defaults describe a 2 × 2 map over the
// whole active area for channel 0 with pitch 1.
struct GainMapParams {
  std::uint32_t top = 0, left = 0, bottom = 0, right = 0;
  std::uint32_t plane = 0, planes = 1, row_pitch = 1, col_pitch = 1;
  std::uint32_t points_v = 2, points_h = 2;
  double spacing_v = 1.0, spacing_h = 1.0, origin_v = 0.0, origin_h = 0.0;
  std::uint32_t map_planes = 1;
  std::vector<float> gains{1.5F, 1.5F, 1.5F, 1.5F};

  std::vector<std::uint8_t> bytes() const;
};

// A WarpRectilinear opcode's parameters: per plane kr0..kr3, kt0, kt1; centre.
struct WarpPlaneParams {
  double kr0 = 1.0, kr1 = 0.0, kr2 = 0.0, kr3 = 0.0, kt0 = 0.0, kt1 = 0.0;
};
std::vector<std::uint8_t> warp_rectilinear_bytes(const std::vector<WarpPlaneParams> &planes, double cx = 0.5,
                                                 double cy = 0.5);

inline constexpr std::uint32_t kWarpRectilinearId = 1;
inline constexpr std::uint32_t kGainMapId = 9;

// Well-formed lists as a DNG stores them: GainMaps (OpcodeList2), or one
// WarpRectilinear (OpcodeList3).
std::vector<std::uint8_t> gain_map_opcode_list(const std::vector<GainMapParams> &maps);
std::vector<std::uint8_t> warp_rectilinear_opcode_list(const std::vector<WarpPlaneParams> &planes, double cx = 0.5,
                                                       double cy = 0.5);

}  // namespace vornel::test
