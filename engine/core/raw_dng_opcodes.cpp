/*
 * Walks a big-endian DNG opcode list and returns each opcode's ID with a view of its parameter
 * bytes. The views point into the caller's list, so that buffer must outlive the result. The field
 * readers do no bounds checks of their own; the walk tests the sizes before it reads.
 */
#include "core/raw_dng_opcodes.h"

#include <bit>

namespace vornel::raw {
namespace {

// The ID sits at byte 0 and the parameter length at byte 12; the eight bytes between them are
// skipped.
constexpr std::size_t kHeaderSize = 16;

std::uint64_t read_u64_be(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return (std::uint64_t{read_u32_be(bytes, offset)} << 32) | read_u32_be(bytes, offset + 4);
}

}  // namespace

std::uint32_t read_u32_be(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return (std::uint32_t{bytes[offset]} << 24) | (std::uint32_t{bytes[offset + 1]} << 16) |
         (std::uint32_t{bytes[offset + 2]} << 8) | std::uint32_t{bytes[offset + 3]};
}

float read_f32_be(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return std::bit_cast<float>(read_u32_be(bytes, offset));
}

double read_f64_be(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return std::bit_cast<double>(read_u64_be(bytes, offset));
}

std::vector<DngOpcode> dng_opcodes(std::span<const std::uint8_t> list) {
  std::vector<DngOpcode> opcodes;
  if (list.size() < 4) return opcodes;
  const std::uint32_t count = read_u32_be(list, 0);
  // Sizes are 64-bit so that a crafted parameter length cannot wrap the offset.
  std::uint64_t offset = 4;
  for (std::uint32_t n = 0; n < count; ++n) {
    if (offset + kHeaderSize > list.size()) break;
    const std::uint32_t id = read_u32_be(list, offset);
    const std::uint64_t length = read_u32_be(list, offset + 12);
    const std::uint64_t start = offset + kHeaderSize;
    // In a 30-byte list, parameters starting at 20 may be 10 bytes long; 11 would end the walk.
    if (start + length > list.size()) break;
    opcodes.push_back({id, list.subspan(start, length)});
    offset = start + length;
  }
  return opcodes;
}

}  // namespace vornel::raw
