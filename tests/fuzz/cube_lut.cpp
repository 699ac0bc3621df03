// The .cube reader on any text.

#include <cstdint>
#include <string_view>

#include "core/edit_cube_lut.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  (void)vornel::edit::parse_cube_lut(std::string_view(reinterpret_cast<const char *>(data), size));
  return 0;
}
