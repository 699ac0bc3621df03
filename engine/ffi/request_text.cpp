/*
 * Checks a caller's C string and returns a view that borrows its bytes, so they must outlive the
 * result.
 */
#include "ffi/request_text.h"

#include "base/utf8_text.h"

namespace vornel::ffi {

json::ReadResult<std::string_view> request_text(const char *text) {
  if (text == nullptr) return json::ReadResult<std::string_view>::failure("null pointer");
  std::string_view bytes(text);
  if (!text::is_valid_utf8(bytes)) return json::ReadResult<std::string_view>::failure("invalid utf-8");
  return bytes;
}

}  // namespace vornel::ffi
