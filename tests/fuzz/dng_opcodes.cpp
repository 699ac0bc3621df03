// The DNG opcode lists: the engine's reader of one list, and the RAW
// decoder's search for the lists in a whole file.

#include <cstdint>
#include <span>

#include "core/raw_dng_opcodes.h"
#include "dng_opcodes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  (void)vornel::raw::dng_opcodes(bytes);
  (void)vornel::rawd::read_dng_opcode_lists(bytes);
  return 0;
}
