#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "vornel_ffi.h"

TEST(Release, NullAndEmptyReleasesAreIgnored) {
  vornel_free_string(nullptr);
  vornel_free_bytes(nullptr, 16);
  vornel_session_free(nullptr);
  auto *bytes = static_cast<uint8_t *>(std::malloc(4));
  vornel_free_bytes(bytes, 0);  // a zero length leaves the buffer alone
  std::free(bytes);
}
