#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vornel::raw {

// One opcode of a DNG opcode list (OpcodeList2 / OpcodeList3): its ID and
// its parameter bytes, borrowed from the list.
struct DngOpcode {
  std::uint32_t id = 0;
  std::span<const std::uint8_t> params;
};

// The opcodes of a list, at most as many as its count says. Reading stops at
// the first header or parameter block that does not fit in the bytes, so a
// truncated list yields the opcodes before the truncation.
std::vector<DngOpcode> dng_opcodes(std::span<const std::uint8_t> list);

// Big-endian field readers; the caller has checked that the field fits.
std::uint32_t read_u32_be(std::span<const std::uint8_t> bytes, std::size_t offset);
float read_f32_be(std::span<const std::uint8_t> bytes, std::size_t offset);
double read_f64_be(std::span<const std::uint8_t> bytes, std::size_t offset);

}  // namespace vornel::raw
