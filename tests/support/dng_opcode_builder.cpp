/*
 * Builds DNG opcode lists byte by byte, big-endian whatever the host's own order. The parameter
 * functions write an opcode's payload, add() puts a header before it and appends both to the body,
 * and build() sets the count in front. Length and count can be overridden, so a list may claim
 * more or less than it holds.
 */
#include "support/dng_opcode_builder.h"

#include <bit>

namespace vornel::test {

BigEndianWriter &BigEndianWriter::u32(std::uint32_t v) {
  // The highest byte goes first and the cast keeps the low eight bits: 0x01030000 becomes 01 03 00
  // 00.
  for (int shift = 24; shift >= 0; shift -= 8) bytes_.push_back(static_cast<std::uint8_t>(v >> shift));
  return *this;
}

BigEndianWriter &BigEndianWriter::f32(float v) { return u32(std::bit_cast<std::uint32_t>(v)); }

BigEndianWriter &BigEndianWriter::f64(double v) {
  const auto bits = std::bit_cast<std::uint64_t>(v);
  u32(static_cast<std::uint32_t>(bits >> 32));
  return u32(static_cast<std::uint32_t>(bits));
}

DngOpcodeListBuilder &DngOpcodeListBuilder::add(std::uint32_t id, const std::vector<std::uint8_t> &params,
                                                std::optional<std::uint32_t> declared_length) {
  BigEndianWriter header;
  // The length covers the parameters alone, not these 16 header bytes.
  header.u32(id).u32(0x01030000).u32(0).u32(declared_length.value_or(static_cast<std::uint32_t>(params.size())));
  body_.insert(body_.end(), header.bytes().begin(), header.bytes().end());
  body_.insert(body_.end(), params.begin(), params.end());
  ++added_;
  return *this;
}

// Leaves the body untouched, so a list can be built, added to and built again.
std::vector<std::uint8_t> DngOpcodeListBuilder::build(std::optional<std::uint32_t> count) const {
  BigEndianWriter list;
  list.u32(count.value_or(added_));
  std::vector<std::uint8_t> bytes = list.bytes();
  bytes.insert(bytes.end(), body_.begin(), body_.end());
  return bytes;
}

std::vector<std::uint8_t> GainMapParams::bytes() const {
  BigEndianWriter w;
  w.u32(top).u32(left).u32(bottom).u32(right).u32(plane).u32(planes).u32(row_pitch).u32(col_pitch);
  w.u32(points_v).u32(points_h).f64(spacing_v).f64(spacing_h).f64(origin_v).f64(origin_h);
  w.u32(map_planes);
  // The gains follow 76 bytes of fixed fields and are not checked against the declared points: a 2
  // by 2 map with one plane needs four, 92 bytes in all.
  for (float g : gains) w.f32(g);
  return w.bytes();
}

std::vector<std::uint8_t> warp_rectilinear_bytes(const std::vector<WarpPlaneParams> &planes, double cx, double cy) {
  BigEndianWriter w;
  w.u32(static_cast<std::uint32_t>(planes.size()));
  // Each plane takes 48 bytes between the 4-byte count and the 16-byte centre, so one plane gives
  // 68 bytes and three give 164.
  for (const WarpPlaneParams &p : planes) w.f64(p.kr0).f64(p.kr1).f64(p.kr2).f64(p.kr3).f64(p.kt0).f64(p.kt1);
  w.f64(cx).f64(cy);
  return w.bytes();
}

std::vector<std::uint8_t> gain_map_opcode_list(const std::vector<GainMapParams> &maps) {
  DngOpcodeListBuilder list;
  for (const GainMapParams &map : maps) list.add(kGainMapId, map.bytes());
  return list.build();
}

std::vector<std::uint8_t> warp_rectilinear_opcode_list(const std::vector<WarpPlaneParams> &planes, double cx,
                                                       double cy) {
  return DngOpcodeListBuilder{}.add(kWarpRectilinearId, warp_rectilinear_bytes(planes, cx, cy)).build();
}

}  // namespace vornel::test
