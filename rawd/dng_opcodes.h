#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vornel::rawd {

// The DNG opcode lists of the main raw image, which LibRaw reads but does
// not hand out.
struct DngOpcodeLists {
  std::optional<std::vector<std::uint8_t>> list2;  // tag 51009
  std::optional<std::vector<std::uint8_t>> list3;  // tag 51022
};

// Walks the TIFF structure of `file` (IFD chain and SubIFDs) and takes the
// opcode lists of the full-resolution image (NewSubFileType 0), or of the
// first directory that has them. Anything malformed simply yields nothing.
DngOpcodeLists read_dng_opcode_lists(std::span<const std::uint8_t> file);

}  // namespace vornel::rawd
