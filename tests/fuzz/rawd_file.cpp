// What the RAW decoder does with a file it is sent, through LibRaw as far
// as our code goes: open it, develop it, and take its preview.

#include <cstdint>

#include "raw_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  vornel::ImageBytes file(data, data + size);
  (void)vornel::rawd::extract_preview(file);
  auto opened = vornel::rawd::OpenedRaw::open(std::move(file));
  if (!opened.has_value()) return 0;
  auto frame = opened.value()->develop(std::nullopt);
  if (frame.has_value()) (void)vornel::rawd::whole_frame(frame.value());
  return 0;
}
