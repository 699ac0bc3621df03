/*
 * Builds the error half of the answer envelope and turns a finished text into the malloc'd C
 * string the caller releases.
 */
#include "ffi/envelope.h"

#include <cstdlib>
#include <cstring>

namespace vornel::ffi {

std::string err_json(std::string_view message) {
  std::string out = "{\"err\":";
  json::append_string_literal(out, message);
  out.push_back('}');
  return out;
}

char *to_cptr(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) text = "{}";
  // One byte beyond the text holds the terminator.
  auto *copy = static_cast<char *>(std::malloc(text.size() + 1));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

}  // namespace vornel::ffi
