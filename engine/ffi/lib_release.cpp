#include "vornel_ffi.h"

#include <cstdlib>

// Answers and pixel buffers are allocated with malloc by the engine, so the
// caller hands them back here rather than freeing them with its own allocator.
extern "C" void vornel_free_string(char *text) { std::free(text); }

extern "C" void vornel_free_bytes(uint8_t *bytes, size_t len) {
  if (bytes == nullptr || len == 0) return;
  std::free(bytes);
}
